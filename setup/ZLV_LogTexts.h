// Every line the plug-in writes to the simulator's log about its setup file
// is here, and none is written elsewhere. zelvane-sim's check, the
// benchmarks and the tests read the log back and recognise them, so all
// take the texts from here; a change of wording is a change for all. Each text
// is a literal without its "\n", so that the plug-in can write it whole in
// one call (ZLV_LOG_NO_FILE "\n").
#ifndef ZLV_SETUP_ZLV_LOGTEXTS_H
#define ZLV_SETUP_ZLV_LOGTEXTS_H

#include "items/ZLV_Parts.def"

// The limit's number spelled in a literal.
#define ZLV_LOG_TEXT_OF(number) #number
#define ZLV_LOG_NUMBER(number) ZLV_LOG_TEXT_OF(number)

#define ZLV_LOG_NO_FILE "Zelvane - No Zelvane.ini file found, will use defaults"
// Followed by the file's path, when it is the one beside the plug-in.
#define ZLV_LOG_SETUP_FILE "Zelvane - setup file "
#define ZLV_LOG_PARSING "Zelvane - parsing setup file"
#define ZLV_LOG_PARSED "Zelvane - parsing successful"
#define ZLV_LOG_ENTRY_LIMIT                                                                        \
    "Zelvane - setup file has more than " ZLV_LOG_NUMBER(ZLV_ENTRY_LIMIT) " entries; the rest are ignored"
#define ZLV_LOG_FILE_LIMIT "Zelvane - setup file is larger than 1 MiB; the rest is ignored"

// Where the file is looked for: a host that gives no native paths, a path
// past the plug-in's buffer, and a Mac path that does not convert (the text
// a pilot's log shows, kept as it has always read).
#define ZLV_LOG_NO_NATIVE_PATHS "Zelvane - the simulator gives no native paths; setup file not read"
#define ZLV_LOG_PATH_TOO_LONG "Zelvane - setup file path too long"
#define ZLV_LOG_PATH_NOT_CONVERTED "Zelvane - Unable to convert ZLV_PluginINIFile path"

// Detail lines: the key or section from the file, then the text.
#define ZLV_LOG_INVALID_FIELD " is an invalid field"
#define ZLV_LOG_INVALID_SECTION " is an invalid section name"
#define ZLV_LOG_OUTSIDE_SECTION " is outside a named section"

// The line that ends a failed parse: the prefix, then where: the section
// name, or the data under it.
#define ZLV_LOG_PARSE_ERROR "Parse Error in "
#define ZLV_LOG_IN_SECTION_NAME "Section Name"
#define ZLV_LOG_IN_CONFIG_DATA "Config data"

#endif
