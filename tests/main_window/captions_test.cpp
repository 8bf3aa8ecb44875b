// Every caption of the four windows fits the control that shows it, at the program's font.
#include "app/layout.h"
#include "app/program_globals.h"
#include "app/scratch_folder.h"
#include "app/settings.h"
#include "ip_lookup/ip_lookup_window.h"
#include "main_window/main_window.h"
#include "platform/skin.h"
#include "resizer/resize_window.h"
#include "scripted_desktop.h"
#include "watermark/watermark_window.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Where the caption is drawn and the room it has, both in the control's coordinates.
struct Caption {
    QString text;
    QRect drawn;
    QRect room;
};

// The part of the control that shows: its rectangle clipped by every ancestor up to its
// window.
QRect shownPart(const QWidget* control) {
    QRect shown = control->rect();
    for (const QWidget* w = control; !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        shown &= QRect(control->mapFrom(parent, QPoint(0, 0)), parent->size());
    }
    return shown;
}

// Where a caption of the given size lies in room when drawn with these alignment flags.
QRect placed(const QWidget* control, QSize size, Qt::Alignment alignment, const QRect& room) {
    return QStyle::alignedRect(control->layoutDirection(), alignment, size, room);
}

std::optional<Caption> labelCaption(const QLabel* label) {
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
        return std::nullopt;
    QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                -label->margin());
    const int flags = label->wordWrap() ? int(Qt::TextWordWrap) : 0;
    const QFontMetrics metrics = label->fontMetrics();
    // Wrapped the way the label wraps, into the width it has.
    const QSize size = metrics
                           .boundingRect(QRect(0, 0, room.width(), 10000),
                                         flags | Qt::TextShowMnemonic, label->text())
                           .size();
    return Caption{label->text(), placed(label, size, label->alignment(), room), room};
}

std::optional<Caption> buttonCaption(const QAbstractButton* button) {
    if (button->text().isEmpty())
        return std::nullopt;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
    const QStyle::SubElement element =
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_PushButtonContents;
    const QRect room = button->style()->subElementRect(element, &option, button);
    const QSize size = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    const Qt::Alignment alignment =
        radio ? Qt::AlignLeft | Qt::AlignVCenter : Qt::Alignment(Qt::AlignCenter);
    return Caption{button->text(), placed(button, size, alignment, room), room};
}

std::optional<Caption> groupBoxCaption(const QGroupBox* box) {
    if (box->title().isEmpty())
        return std::nullopt;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect title =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const QSize size = box->fontMetrics().size(Qt::TextShowMnemonic, box->title());
    // The title lies in the box's own rectangle, where the style put it.
    return Caption{box->title(), QRect(title.topLeft(), size), box->rect() & title};
}

std::optional<Caption> captionOf(const QWidget* control) {
    if (auto* label = qobject_cast<const QLabel*>(control))
        return labelCaption(label);
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return buttonCaption(button);
    if (auto* box = qobject_cast<const QGroupBox*>(control))
        return groupBoxCaption(box);
    return std::nullopt;
}

// Every caption of the window that does not lie wholly in its room and in the part of
// its control that shows, one line each.
QStringList overflows(QWidget* window) {
    QStringList found;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        const std::optional<Caption> caption = captionOf(control);
        if (!caption)
            continue;
        const QRect fits = caption->room & shownPart(control);
        if (!fits.contains(caption->drawn))
            found << QStringLiteral("%1 \"%2\": drawn at %3,%4 %5x%6, room %7,%8 %9x%10")
                         .arg(control->objectName(), caption->text)
                         .arg(caption->drawn.x())
                         .arg(caption->drawn.y())
                         .arg(caption->drawn.width())
                         .arg(caption->drawn.height())
                         .arg(fits.x())
                         .arg(fits.y())
                         .arg(fits.width())
                         .arg(fits.height());
    }
    return found;
}

} // namespace

TEST(Captions, EveryCaptionOfEveryWindowFitsItsControl) {
    ProgramGlobals globals;
    ScriptedDesktop desktop;
    const Settings settings = Settings::defaults();
    ScratchFolder scratch;
    Skin skin;
    const AppContext context{globals, desktop, settings, scratch, nullptr, &skin};
    // The main window first: it attaches the skin that every window is drawn with.
    const struct {
        const char* window;
        std::function<std::unique_ptr<QWidget>()> make;
    } windows[] = {
        {"MainWindow", [&] { return std::make_unique<MainWindow>(context); }},
        {"IpLookupWindow", [&] { return std::make_unique<IpLookupWindow>(context); }},
        {"WatermarkWindow", [&] { return std::make_unique<WatermarkWindow>(context); }},
        {"ResizeWindow", [&] { return std::make_unique<ResizeWindow>(context); }},
    };
    std::unique_ptr<QWidget> mainWindow;
    for (const auto& entry : windows) {
        std::unique_ptr<QWidget> window = entry.make();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get())) << entry.window;
        // The windows are laid out for the program's font, which every control uses.
        EXPECT_EQ(window->font(), QApplication::font()) << entry.window;
        const QFontInfo face(window->font());
        EXPECT_EQ(face.family(), programFont().family()) << entry.window;
        EXPECT_EQ(face.pixelSize(), 12) << entry.window;
        // The IP window opens in its single layout, where 超级链接框2 lies below the lower edge
        // by design; the range layout shows it and the range's captions.
        auto* ip = qobject_cast<IpLookupWindow*>(window.get());
        QStringList found = overflows(window.get());
        if (ip)
            found.removeIf([](const QString& line) {
                return line.startsWith(QStringLiteral("超级链接框2 "));
            });
        EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "") << entry.window;
        if (ip) {
            ip->ShowRangeMode();
            QApplication::processEvents();
            EXPECT_EQ(overflows(window.get()).join(QLatin1Char('\n')).toStdString(), "")
                << entry.window << " range layout";
        }
        if (!mainWindow)
            mainWindow = std::move(window);
    }
}
