/*
 * Reads a setup file as raw pieces, the way the plug-in takes them, and finds what it would pass
 * over without a word. readPieces comes first: its list feeds both settingsWithoutEquals and
 * rawLineWarnings, while byteOrderWarning works on the file's bytes and needs no pieces. Pieces
 * that follow each other with the same line number are one long line, and both walks over the list
 * rely on that. The small text functions at the top put file text into messages, with tabs and NUL
 * bytes made visible.
 */
#include "tools/check/CheckSteps.h"

#include <algorithm>
#include <cctype>

#include "setup/ZLV_LineReader.h"
#include "setup/ZLV_SetupEntries.h"
#include "setup/ZLV_SetupSource.h"
#include "tools/session/Suggest.h"

namespace zsim {

namespace {

// Text without the line's end the reader leaves on it.
std::string withoutLineEnd(std::string text)
{
    // A loop, so that both characters of a "\r\n" go.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

}  // namespace

bool endsWith(const std::string& s, const std::string& tail)
{
    // The size is tested first, because the subtraction would wrap round for a text shorter than
    // the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The limit counts characters of the source text, before a tab is written out as "<tab>", so the
// result can be longer than `longest`.
std::string shown(const std::string& text, std::size_t longest)
{
    std::string out;
    for (char c : text.substr(0, longest))
        out += c == '\t' ? std::string("<tab>") : c == '\0' ? std::string("<NUL>") : std::string(1, c);
    return text.size() > longest ? out + "..." : out;
}

bool hasTab(const std::string& text)
{
    return text.find('\t') != std::string::npos;
}

std::string entryText(const FileEntry& e)
{
    const std::string key = e.key.empty() ? "(no key)" : shown(e.key);
    return e.value.empty() ? key + " (empty)" : key + " = " + shown(e.value);
}

const char* const kTabKept = "the plug-in removes blanks, not tabs";

// The text up to the first NUL, where a C string ends; with no NUL, find gives npos and the whole
// piece is kept. The bytes after it stay in `bytes`, which rawLineWarnings needs to tell what was
// lost.
std::string RawPiece::seen() const
{
    return withoutLineEnd(bytes.substr(0, bytes.find('\0')));
}

// The file read piece by piece with the plug-in's own source, reader and
// buffer size, counting lines as its first pass does.
// `utf16` is set when the source decoded the file from UTF-16.
std::vector<RawPiece> readPieces(const std::string& path, bool& utf16)
{
    std::vector<RawPiece> pieces;
    OpenedSetupFile file(path);
    utf16 = false;
    // A file that does not open gives an empty list, which callers cannot tell from an empty file
    // by the list alone.
    if (!file.isOpen())
        return pieces;
    ZLV_SetupSource* const source = file.source();
    utf16 = source->Encoding != ZLV_EncodingBytes;
    char text[ZLV_SetupTextSize];
    int line = 1;
    for (;;) {
        const int stored = ZLV_ReadSetupLine(text, sizeof text, source);
        if (stored < 0)
            break;
        // Built from the stored length and not as a C string, so that NUL bytes inside the piece
        // survive.
        RawPiece piece{line, std::string(text, static_cast<std::size_t>(stored)), false};
        // A piece that fills the buffer before the line ends has no line end, so the number stays
        // and the next piece shares it. A line that needs three reads gives three pieces with one
        // number.
        piece.endsLine = stored > 0 && (text[stored - 1] == '\n' || text[stored - 1] == '\r');
        if (piece.endsLine)
            ++line;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::vector<std::string> knownSetupKeys()
{
    // The macro keeps only the stem of each entry, so a part added to ZLV_Parts.def is known here
    // without a second list.
    static const char* const kStems[] = {
#define ZLV_PART(Name, stem, name, words) stem,
#include "items/ZLV_Parts.def"
#undef ZLV_PART
    };
    std::vector<std::string> keys;
    for (const char* stem : kStems)
        for (SetupField field : {SetupField::TransitTime, SetupField::HotKey, SetupField::HotKeyModifiers})
            keys.push_back(setupKey(stem, field));
    return keys;
}

// Finds lines that look like a setting but have no "=". For a known key KEY, "key: 0.03" gives the
// word KEY and the rest 0.03. The line text is returned in capitals, not as written.
std::vector<SkippedSetting> settingsWithoutEquals(const std::vector<RawPiece>& pieces)
{
    const std::vector<std::string> keys = knownSetupKeys();
    std::vector<SkippedSetting> found;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // A line in one piece only: a longer one has its own finding.
        const bool whole = (i == 0 || pieces[i - 1].line != pieces[i].line) &&
                           (i + 1 == pieces.size() || pieces[i + 1].line != pieces[i].line);
        if (!whole)
            continue;
        std::string seen = pieces[i].seen();
        // The known keys are compared in capitals. The cast matters: toupper is undefined for a
        // negative char, which a byte above 127 can be.
        for (char& c : seen)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Any of these characters makes the line a comment, a section or a key line for the
        // plug-in, so it is no skipped setting.
        if (seen.find_first_of(";]=") != std::string::npos)
            continue;
        const std::size_t from = seen.find_first_not_of(" \t");
        if (from == std::string::npos)
            continue;
        // When no separator follows, find_first_of gives npos, and min brings that back to the end
        // of the text.
        const std::size_t to = std::min(seen.find_first_of(" \t:", from), seen.size());
        const std::string word = seen.substr(from, to - from);
        std::optional<std::string> key;
        if (std::find(keys.begin(), keys.end(), word) != keys.end())
            key = word;
        else
            key = onlyNearestName(word, keys, slipEdits(word));
        // Ordinary words that are near no key end here, so plain text in the file brings no
        // finding.
        if (!key)
            continue;
        // The whole run of separators is skipped, so "KEY : 5" gives 5. A key with nothing after
        // it is still reported, with an empty rest.
        const std::size_t value = seen.find_first_not_of(" \t:", to);
        std::string rest = value == std::string::npos ? std::string() : seen.substr(value);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
            rest.pop_back();
        found.push_back({pieces[i].line, seen, *key, rest});
    }
    return found;
}

// The plug-in's three tests of a line, in its order: a ";" anywhere makes
// it a comment, then a "]" a section line, then a "=" a key line.
bool isComment(const std::string& seen)
{
    return seen.find(';') != std::string::npos;
}
bool isTaken(const std::string& seen)
{
    // The ";" outranks the other two: "KEY = 1 ; note" is not taken, though it holds a "=".
    return !isComment(seen) && (seen.find(']') != std::string::npos || seen.find('=') != std::string::npos);
}

// What the plug-in takes silently from the file's raw lines: settings that
// a later ";" turns into comments, lines longer than its buffer, NUL bytes.
// A UTF-16 mark the wrong way round for the text after it (a mark put
// before text saved the other way): the plug-in goes by the mark, so every
// character comes out beyond 8 bits, and nothing of the file is applied.
void byteOrderWarning(const std::string& text, std::vector<CheckWarning>& warnings)
{
    const bool highFirst = text.compare(0, 2, "\xFE\xFF") == 0;
    const bool lowFirst = text.compare(0, 2, "\xFF\xFE") == 0;
    if (!highFirst && !lowFirst)
        return;
    // Text of 8-bit characters has a zero high byte in every pair.
    std::size_t pairs = 0, zeroFirst = 0, zeroSecond = 0;
    // Counting starts after the two bytes of the mark and stops at 4096 pairs, which is enough to
    // judge by. An odd last byte makes no pair and is left out.
    for (std::size_t i = 2; i + 1 < text.size() && pairs < 4096; i += 2, ++pairs) {
        zeroFirst += text[i] == '\0' && text[i + 1] != '\0';
        zeroSecond += text[i] != '\0' && text[i + 1] == '\0';
    }
    // More than half the pairs must have their zero on the wrong side for the mark. With 100
    // pairs, 51 bring the warning and 50 do not. A file with nothing after its mark stays quiet.
    if ((highFirst ? zeroSecond : zeroFirst) * 2 <= pairs || pairs == 0)
        return;
    warnings.push_back(
        {"byte-order",
         1,
         {},
         {},
         std::string("the file starts with the UTF-16 mark ") +
             (highFirst ? "FE FF (high byte first)" : "FF FE (low byte first)") + " but its text has the " +
             (highFirst ? "low" : "high") +
             " byte first: the plug-in goes by the mark, reads every character as one beyond 8 bits (a NUL), "
             "and applies nothing of the file (save it again as UTF-16 or as plain text)"});
}

void rawLineWarnings(const std::vector<RawPiece>& pieces, bool utf16, std::vector<CheckWarning>& warnings)
{
    // The source hands a UTF-16 character beyond 8 bits over as a NUL.
    const std::string nulText = utf16 ? "a character beyond 8 bits, read as a NUL," : "a NUL byte";
    // Each turn handles one line of the file: i is its first piece and end its last, both
    // included.
    for (std::size_t i = 0; i < pieces.size();) {
        std::size_t end = i;
        while (end + 1 < pieces.size() && pieces[end + 1].line == pieces[i].line)
            ++end;
        const int line = pieces[i].line;
        // Comments and NUL bytes are looked for piece by piece, because the plug-in treats each
        // piece as a line of its own: a ";" in the first does not cover the second.
        for (std::size_t k = i; k <= end; ++k) {
            const std::string seen = pieces[k].seen();
            const std::size_t semicolon = seen.find(';');
            if (semicolon != std::string::npos) {
                const std::string before = seen.substr(0, semicolon);
                const bool section = before.find(']') != std::string::npos;
                // Only a ";" with a section or setting before it is worth a warning; "; KEY = 1"
                // is a plain comment.
                if (section || before.find('=') != std::string::npos)
                    warnings.push_back(
                        {"setting-in-comment",
                         line,
                         {},
                         {},
                         "\"" + shown(seen) +
                             "\" is a comment, whole: a \";\" anywhere on a line makes all of it one, so the " +
                             (section ? "section line" : "setting") +
                             " before it is ignored (put the comment on a line of its own)"});
            }
            const std::string& bytes = pieces[k].bytes;
            const std::size_t nul = bytes.find('\0');
            if (nul != std::string::npos) {
                // The line end is taken off and a tail of nothing but NULs is ignored, since no
                // text is lost then. The position in the message counts from 1 over the whole
                // line, so the full pieces before this one are added.
                const std::string lost = withoutLineEnd(bytes.substr(nul + 1));
                if (lost.find_first_not_of('\0') != std::string::npos)
                    warnings.push_back({"nul-byte",
                                        line,
                                        {},
                                        {},
                                        nulText + " at character " +
                                            std::to_string((k - i) * (ZLV_SetupTextSize - 1) + nul + 1) +
                                            " ends the line for the plug-in: \"" + shown(lost) +
                                            "\" after it is lost"});
            }
        }
        if (end > i) {
            // A long line matters only if some piece of it is taken. A long comment can still
            // matter: its second piece no longer holds the ";", so a "=" there makes it a key
            // line.
            bool matters = false;
            std::size_t length = 0;
            for (std::size_t k = i; k <= end; ++k) {
                matters = matters || isTaken(pieces[k].seen());
                length += pieces[k].bytes.size();
            }
            // The line end is no part of the length told to the pilot, and only the last piece can
            // carry one.
            length -= pieces[end].bytes.size() - withoutLineEnd(pieces[end].bytes).size();
            // One place in the buffer goes to the terminating NUL.
            const std::size_t piece = ZLV_SetupTextSize - 1;
            if (matters) {
                std::string rest;
                // The first piece is read as the line itself, so the ranges begin with the second.
                // If a piece held 255 characters, a line of 600 would give "256 to 510 and 511 to
                // 600"; min cuts the last range at the line's length.
                for (std::size_t k = i + 1; k <= end; ++k) {
                    const std::size_t from = (k - i) * piece + 1;
                    const std::size_t to = std::min(length, from + piece - 1);
                    rest += std::string(rest.empty() ? ""
                                        : k == end   ? " and "
                                                     : ", ") +
                            std::to_string(from) + " to " + std::to_string(to);
                }
                warnings.push_back({"long-line",
                                    line,
                                    {},
                                    {},
                                    "the line is " + std::to_string(length) +
                                        " characters long and the plug-in reads " + std::to_string(piece) +
                                        " at a time: characters " + rest +
                                        (end - i == 1 ? " are read as a line of their own"
                                                      : " are read as lines of their own")});
            }
        }
        i = end + 1;
    }
}

}  // namespace zsim
