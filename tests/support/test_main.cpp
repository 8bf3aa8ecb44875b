// One QApplication for a whole test binary, on the platform CTest chooses (offscreen), with the
// program's allocator settings, language and font.
#include "batch/batch_memory.h"
#include "app/layout.h"
#include "app/program_language.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    BatchMemory::tuneAllocator();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ProgramLanguage::useChineseFormats();
    QApplication app(argc, argv);
    const ProgramLanguage language;
    useProgramFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
