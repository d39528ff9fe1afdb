// The setup file, "Zelvane.ini": read at start-up into a table of entries,
// then checked entry by entry and applied, with the outcome in the log.
#ifndef ZLV_SETUP_ZLV_SETUPFILE_H
#define ZLV_SETUP_ZLV_SETUPFILE_H

#include "items/ZLV_Parts.def"
#include "setup/ZLV_SetupEntries.h"

const int ZLV_SetupEntryCount = ZLV_ENTRY_LIMIT;

// The entries of the last parse, in file order; the rest of the rows are zero.
extern SetupEntry ZLV_IniSectionData[ZLV_SetupEntryCount];

// Results of ZLV_ParseSetupFile.
const int ZLV_SetupNoFile = 0;     // missing, or cannot be read
const int ZLV_SetupBadSection = 1;
const int ZLV_SetupBadKey = 2;
const int ZLV_SetupApplied = -1;

// Reads and applies the file; entries applied before a failing one stay.
int ZLV_ParseSetupFile(const char* path, ZLV_PathEncoding encoding = ZLV_PathUTF8);

// Parses the file named by ZLV_PluginINIFile and logs the outcome; true
// when every entry was applied.
bool ZLV_GetSetupFileValues();

#endif
