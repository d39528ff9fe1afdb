// The first pass over the setup file: every key line read as an entry of
// section, key and value, before anything is checked or applied. Kept apart
// from the parser so that a tool reporting on a setup file sees exactly the
// entries start-up sees.
#ifndef ZLV_SETUP_ZLV_SETUPENTRIES_H
#define ZLV_SETUP_ZLV_SETUPENTRIES_H

#include "setup/ZLV_SetupSource.h"

const int ZLV_SetupTextSize = 256;

struct SetupEntry {
    char Section[ZLV_SetupTextSize];
    char Key[ZLV_SetupTextSize];
    char Value[ZLV_SetupTextSize];
};

// Where the pass stands in an open setup file: the section the last
// section line named, as written (upper-cased, blanks kept, its length
// beside it), and as each entry under it gets it (without its blanks,
// every byte past it zero), made at the first entry under it (Kept then
// true); and the number of the line the next read starts on, counted
// from 1.
struct ZLV_SetupReader {
    ZLV_SetupSource* File;
    char Section[ZLV_SetupTextSize];
    size_t SectionLength;
    char SectionKept[ZLV_SetupTextSize];
    bool Kept;
    int Line;
};

void ZLV_StartSetupReader(ZLV_SetupReader* reader, ZLV_SetupSource* file);

// Reads on to the next key line and fills `entry` from it: the current
// section, the key and the value, each without its blanks. `line` gets the
// number of the line the entry stands on. Returns false, with `entry` left
// as it was, when the file has no more key lines.
bool ZLV_NextSetupEntry(ZLV_SetupReader* reader, SetupEntry* entry, int* line);

// Clears all ZLV_SetupTextSize bytes of destination, then copies source
// without its blanks.
void ZLV_RemoveSpaces(const char* source, char* destination);

#endif
