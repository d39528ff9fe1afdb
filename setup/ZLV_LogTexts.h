// Lines the plug-in writes to the simulator's log about its setup file.
// zelvane-sim's check reads the log back and recognises them, so both take
// the texts from here; a change of wording is a change for both. Each text
// is a literal without its "\n", so that the plug-in can write it whole in
// one call (ZLV_LOG_NO_FILE "\n").
#ifndef ZLV_SETUP_ZLV_LOGTEXTS_H
#define ZLV_SETUP_ZLV_LOGTEXTS_H

#define ZLV_LOG_NO_FILE "Zelvane - No Zelvane.ini file found, will use defaults"
// Followed by the file's path, when it is the one beside the plug-in.
#define ZLV_LOG_SETUP_FILE "Zelvane - setup file "
#define ZLV_LOG_ENTRY_LIMIT "Zelvane - setup file has more than 1024 entries; the rest are ignored"
#define ZLV_LOG_FILE_LIMIT "Zelvane - setup file is larger than 1 MiB; the rest is ignored"

// Detail lines: the key or section from the file, then the text.
#define ZLV_LOG_INVALID_FIELD " is an invalid field"
#define ZLV_LOG_INVALID_SECTION " is an invalid section name"
#define ZLV_LOG_OUTSIDE_SECTION " is outside a named section"

// The line that ends a failed parse: the prefix, then "Section Name" or
// "Config data".
#define ZLV_LOG_PARSE_ERROR "Parse Error in "

#endif
