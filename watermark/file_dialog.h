#pragma once

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <optional>

class Desktop;
struct OPENFILENAMEA;

// The program's own wrapper around the desktop's open and save dialogs: it builds the dialog
// record itself from a "|"-separated filter text, six option switches and ";"-separated
// initial names, and gives a multiple selection back as one ";"-separated text of full paths.
// Texts are GBK bytes. Copies own their buffers; the record's buffers are released with it.
class FileDialog {
public:
    explicit FileDialog(Desktop& desktop);
    FileDialog(const FileDialog& other);
    FileDialog& operator=(const FileDialog& other);
    ~FileDialog();

    // Every argument may be left out (std::nullopt); a left-out switch keeps its flag field.
    // filterText: "description|pattern|description|pattern...", filterIndex 0-based.
    void Setup(const std::optional<QByteArray>& filterText = std::nullopt,
               std::optional<int32_t> filterIndex = std::nullopt,
               const std::optional<QByteArray>& initialDir = std::nullopt,
               const std::optional<QByteArray>& defaultExt = std::nullopt,
               std::optional<bool> createPrompt = std::nullopt,
               std::optional<bool> fileMustExist = std::nullopt,
               std::optional<bool> overwritePrompt = std::nullopt,
               std::optional<bool> pathMustExist = std::nullopt,
               std::optional<bool> noChangeDir = std::nullopt,
               std::optional<bool> multiSelect = std::nullopt);

    // dialogMode 0 opens, 1 saves; any other value shows nothing and gives 0. fileNames holds
    // the initial names separated by ";" and, after a confirmed dialog, the chosen full paths
    // separated by ";"; it is left alone otherwise. Nonzero when the person confirmed.
    // enableHook has no effect: the record never carries a hook procedure.
    int32_t Show(std::optional<int32_t> ownerWindow, int32_t dialogMode, QByteArray& fileNames,
                 const std::optional<QByteArray>& dialogTitle = std::nullopt,
                 std::optional<int32_t> enableHook = std::nullopt);

    // Each holds its flag bit or 0; Show ORs them into the record's Flags as they are. A new
    // dialog has the bits of the first four and 0 in the last two.
    uint32_t createPromptFlag;
    uint32_t fileMustExistFlag;
    uint32_t overwritePromptFlag;
    uint32_t pathMustExistFlag;
    uint32_t noChangeDirFlag;
    uint32_t multiSelectFlag;
    // Never null; a copy of the dialog gets a record of its own.
    std::unique_ptr<OPENFILENAMEA> dialogRecord;
    QByteArray lastFileBuffer; // the confirmed file-name buffer, kept only while Show runs

private:
    // Empties the record's file-name and file-title buffers and lastFileBuffer.
    void emptyFileBuffers();

    Desktop* desktop_;
};
