/*
 * Edits Thunar's uca.xml as raw bytes. withoutZorveltaActions cuts out every action element that
 * contains the zorvelta unique-id prefix. withZorveltaActions builds fresh action elements and
 * splices them in just before the last </actions>. All other text is copied unchanged.
 */
#include "cli/thunar_actions.h"

namespace {

const QByteArray kOpen = "<action>";
const QByteArray kClose = "</action>";
const QByteArray kOurId = "<unique-id>zorvelta-";

QByteArray escaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

QByteArray actionText(const FileManagerEntry& entry, const QString& program) {
    // Thunar quotes each path it puts for %F and splits the line as a shell would.
    QStringList command{shellQuoted(program)};
    for (const QString& word : entry.words)
        command << shellQuoted(word);
    // %F is left unquoted for Thunar to replace, after the end-of-options marker.
    command << QStringLiteral("--") << QStringLiteral("%F");
    QByteArray text = kOpen + "\n";
    text += "\t<icon>net.zorvelta.Zorvelta</icon>\n";
    text += "\t<name>" + escaped(entry.name) + "</name>\n";
    text += "\t<submenu>Zorvelta</submenu>\n";
    text += "\t" + kOurId + entry.id.toUtf8() + "</unique-id>\n";
    text += "\t<command>" + escaped(command.join(QLatin1Char(' '))) + "</command>\n";
    text += "\t<description>" + escaped(entry.name) + "</description>\n";
    text += "\t<range>*</range>\n";
    text += "\t<patterns>*</patterns>\n";
    if (entry.folders)
        text += "\t<directories/>\n";
    if (entry.pictures)
        text += "\t<image-files/>\n";
    return text + kClose + "\n";
}

} // namespace

QByteArray emptyThunarActions() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";
}

QByteArray withoutZorveltaActions(const QByteArray& xml) {
    QByteArray kept;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = xml.indexOf(kOpen, from);
        // An <action> with no closing tag ends the scan; the final append keeps the rest as it is.
        const qsizetype close = open < 0 ? -1 : xml.indexOf(kClose, open);
        if (close < 0)
            break;
        qsizetype end = close + kClose.size();
        const bool ours = xml.mid(open, end - open).contains(kOurId);
        // Only removed actions take their line end with them, so no empty line is left where each
        // one was.
        if (ours && end < xml.size() && xml.at(end) == '\n')
            ++end;
        kept += xml.mid(from, (ours ? open : end) - from);
        from = end;
    }
    return kept + xml.mid(from);
}

QByteArray withZorveltaActions(const QByteArray& xml, const QList<FileManagerEntry>& entries,
                               const QString& program) {
    qsizetype at = xml.lastIndexOf("</actions>");
    if (at < 0)
        return {};
    // On a line of its own, the closing tag keeps its indentation below our actions.
    qsizetype lineStart = at;
    while (lineStart > 0 && (xml.at(lineStart - 1) == ' ' || xml.at(lineStart - 1) == '\t'))
        --lineStart;
    // When the tag stands on its own indented line, at moves to the line start, so the new actions
    // go before the indentation and the tag keeps it. Otherwise they go right before the tag.
    if (lineStart == 0 || xml.at(lineStart - 1) == '\n')
        at = lineStart;
    QByteArray actions;
    for (const FileManagerEntry& entry : entries)
        actions += actionText(entry, program);
    return xml.left(at) + actions + xml.mid(at);
}
