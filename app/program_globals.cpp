/*
 * Empties the shared picture list at exit and frees its storage.
 */
#include "app/program_globals.h"

void ReleasePictureFiles(ProgramGlobals& globals) {
    globals.gPictureFiles.clear();
    globals.gPictureFiles.squeeze();
}
