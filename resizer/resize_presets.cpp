/*
 * Keeps resize presets: the built-in ones are made in code, and a user's are INI files in a
 * per-user config folder. writeWords and readWords convert between a preset's command-line words
 * and INI keys under the options group, with "true" standing for a switch that has no value.
 * Finding, saving, deleting and renaming by name first pass the name through checkPresetName, so a
 * preset file stays inside the preset folder and never takes a built-in's name. Every call that
 * can fail returns text for the user, empty on success.
 */
#include "resizer/resize_presets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Kept outside the options group, so readWords never mistakes the description for an option.
const QString kDescriptionKey = QStringLiteral("preset/description");
const QString kOptionsGroup = QStringLiteral("options");

// The words as INI keys: each option once (the last given), a switch as "true".
void writeWords(QSettings& file, const QStringList& words) {
    file.beginGroup(kOptionsGroup);
    for (qsizetype i = 0; i < words.size(); ++i) {
        // Drops the two leading characters, the "--" of the option name.
        const QString name = words[i].mid(2);
        // A following word counts as this option's value unless it begins with "--". For example,
        // "--mode fit --recursive" gives mode=fit and recursive=true.
        const bool valued = i + 1 < words.size() && !words[i + 1].startsWith(QLatin1String("--"));
        // The ++i uses up the value, so the next pass starts at the next option name.
        file.setValue(name, valued ? words[++i] : QStringLiteral("true"));
    }
    file.endGroup();
}

QStringList readWords(QSettings& file) {
    QStringList words;
    file.beginGroup(kOptionsGroup);
    for (const QString& key : file.childKeys()) {
        const QString value = file.value(key).toString();
        words << QStringLiteral("--") + key;
        // A stored "true" comes back as a bare switch, so an option whose real value is the text
        // "true" reads back as a switch.
        if (value != QLatin1String("true"))
            words << value;
    }
    file.endGroup();
    return words;
}

QString presetPath(const QString& name) {
    // The name is joined as it stands; the callers that take a name from outside check it first.
    return presetFolder() + QLatin1Char('/') + name + QStringLiteral(".ini");
}

} // namespace

QList<ResizePreset> builtInPresets() {
    // Words are split on single spaces, and every preset built here is marked built in; the list
    // is rebuilt on each call.
    const auto preset = [](const char* name, const char* description, const char* words) {
        return ResizePreset{QString::fromUtf8(name), QString::fromUtf8(description),
                            QString::fromUtf8(words).split(QLatin1Char(' ')), true};
    };
    return {
        preset("电商主图", "等比适应 800x800，白色补边，JPEG 质量 90",
               "--mode fit --size 800x800 --pad white --format jpeg --quality 90"),
        preset("朋友圈", "长边 1080，JPEG 质量 85", "--long-edge 1080 --format jpeg --quality 85"),
        preset("小红书 3:4", "填满裁剪 1080x1440", "--mode fill --size 1080x1440 --format jpeg"),
        preset("一寸证件照", "填满裁剪 295x413", "--mode fill --size 295x413 --format jpeg"),
        preset("网页大图", "长边 1920，WebP 质量 80",
               "--long-edge 1920 --format webp --quality 80"),
        preset("邮件附件", "长边 1280，每张不超过 300 KB",
               "--long-edge 1280 --format jpeg --max-kb 300"),
    };
}

QString presetFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/zorvelta/presets");
}

std::optional<ResizePreset> readPresetFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QSettings file(path, QSettings::IniFormat);
    // The name comes from the file's complete base name, so "a.b.ini" gives "a.b".
    ResizePreset preset{QFileInfo(path).completeBaseName(), file.value(kDescriptionKey).toString(),
                        readWords(file), false};
    // A file with no keys in the options group is refused, whatever description it holds.
    if (preset.words.isEmpty())
        return std::nullopt;
    return preset;
}

QList<ResizePreset> savedPresets() {
    QList<ResizePreset> presets;
    const QDir folder(presetFolder());
    // Sorted by file name. Files that readPresetFile refuses are skipped without a message, and a
    // missing folder gives an empty list.
    for (const QFileInfo& file :
         folder.entryInfoList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name))
        if (const auto preset = readPresetFile(file.filePath()); preset)
            presets.append(*preset);
    return presets;
}

QList<ResizePreset> allPresets() {
    return builtInPresets() + savedPresets();
}

std::optional<ResizePreset> findPreset(const QString& name) {
    // A built-in preset wins over a saved file of the same name.
    for (const ResizePreset& preset : builtInPresets())
        if (preset.name == name)
            return preset;
    // Only a name that passes the check reaches the disk, so a name such as "../x" never reads a
    // file outside the preset folder.
    if (checkPresetName(name).isEmpty())
        return readPresetFile(presetPath(name));
    return std::nullopt;
}

QString checkPresetName(const QString& name) {
    if (name.trimmed().isEmpty())
        return QStringLiteral("预设名不能为空");
    // A leading "." already covers "." and "..", and it also rules out hidden file names.
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String("..") || name.startsWith(QLatin1Char('.')))
        return QStringLiteral("预设名“%1”不能含“/”或以“.”开头").arg(name);
    for (const ResizePreset& preset : builtInPresets())
        if (preset.name == name)
            return QStringLiteral("“%1”是内置预设的名字，请换一个").arg(name);
    return {};
}

QString savePreset(const ResizePreset& preset) {
    if (const QString bad = checkPresetName(preset.name); !bad.isEmpty())
        return bad;
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(presetFolder()))
        return QStringLiteral("无法建立预设文件夹“%1”").arg(presetFolder());
    const QString path = presetPath(preset.name);
    QSettings file(path, QSettings::IniFormat);
    file.clear(); // no option of an earlier preset of the name stays behind
    file.setValue(kDescriptionKey, preset.description);
    writeWords(file, preset.words);
    // Flushes to disk before status is read, so a failed write shows up as an error rather than
    // passing unnoticed.
    file.sync();
    return file.status() == QSettings::NoError ? QString()
                                               : QStringLiteral("无法保存预设“%1”").arg(path);
}

QString deletePreset(const QString& name) {
    if (const QString bad = checkPresetName(name); !bad.isEmpty())
        return bad;
    // Removing a file that does not exist fails, so deleting an unknown name reports an error.
    return QFile::remove(presetPath(name)) ? QString()
                                           : QStringLiteral("无法删除预设“%1”").arg(name);
}

QString renamePreset(const QString& from, const QString& to) {
    for (const QString& name : {from, to})
        if (const QString bad = checkPresetName(name); !bad.isEmpty())
            return bad;
    // QFile::rename does not overwrite an existing file, so this case is caught first to give a
    // clearer message.
    if (QFileInfo::exists(presetPath(to)))
        return QStringLiteral("已有名为“%1”的预设").arg(to);
    return QFile::rename(presetPath(from), presetPath(to))
               ? QString()
               : QStringLiteral("无法把预设“%1”改名为“%2”").arg(from, to);
}

QString importPreset(const QString& path, QString* imported) {
    const auto preset = readPresetFile(path);
    if (!preset)
        return QStringLiteral("“%1”不是预设文件").arg(path);
    *imported = preset->name;
    return savePreset(*preset);
}

QString exportPreset(const QString& name, const QString& path) {
    const auto preset = findPreset(name);
    if (!preset)
        return QStringLiteral("没有名为“%1”的预设").arg(name);
    // The path is not checked against the preset folder. The builtIn flag is not written, so a
    // built-in exported and imported again comes back as a saved preset.
    QSettings file(path, QSettings::IniFormat);
    // Clears keys the file at path already held, so only this preset's options remain.
    file.clear();
    file.setValue(kDescriptionKey, preset->description);
    writeWords(file, preset->words);
    file.sync();
    return file.status() == QSettings::NoError ? QString()
                                               : QStringLiteral("无法写入“%1”").arg(path);
}
