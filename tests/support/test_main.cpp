// One QApplication for a whole test binary, on the platform CTest chooses (offscreen), with the
// program's allocator settings, language and font.
#include "app/layout.h"
#include "app/program_language.h"
#include "batch/batch_memory.h"
#include "picture/picture_formats.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    BatchMemory::tuneAllocator();
    // The HEIC and AVIF module lies beside the programs, not beside the test programs.
    setHeifFamilyModuleFolder(ZORVELTA_PROGRAMS_DIR);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ProgramLanguage::useChineseFormats();
    QApplication app(argc, argv);
    const ProgramLanguage language;
    useProgramFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
