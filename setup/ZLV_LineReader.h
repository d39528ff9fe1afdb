// Reads one line of the setup file whatever convention ended it.
#ifndef ZLV_LINEREADER_H
#define ZLV_LINEREADER_H

#include "setup/ZLV_SetupSource.h"

// Reads one line into dest (size bytes) and returns dest, or nullptr when no
// line could be read. A line ends at LF, CR, CR LF or LF CR; the character
// that ended it stays as the last character of the text (the parser strips
// it), and the partner of a CR LF or LF CR pair is consumed. A line longer
// than size - 1 characters comes back in pieces. At end of file, or on a read
// error, nullptr is returned; at end of file dest is then left untouched.
char* ZLV_fgets_multiplatform(char* dest, int size, ZLV_SetupSource* file);

// The same read, giving the number of characters stored instead (NUL
// bytes of the file among them), or -1 when no line could be read.
int ZLV_ReadSetupLine(char* dest, int size, ZLV_SetupSource* file);

// The same read, with `looked` as ZLV_TakeBufferedLine gives it below.
int ZLV_ReadSetupLineLooking(char* dest, int size, ZLV_SetupSource* file, int* looked);

// The same read without a copy, where the line lies whole in the buffer
// with the place of its partner: `text` then points at its characters
// there, valid until the next read, `looked` gets how many come before the
// first NUL among them, and the number stored is returned as above. 0, with
// nothing taken, where the line must be read with ZLV_ReadSetupLine: it
// runs past the buffer, a character is handed back, or the file is UTF-16.
int ZLV_TakeBufferedLine(const char** text, int* looked, int size, ZLV_SetupSource* file);

#endif
