// What a document of docs/ shows, as the tests that keep it true of the
// program compare it: a block of text found in the file as it stands.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "RunProgram.h"

// A text as a document shows it in a code block: every line indented by
// `indent`, an empty line left empty.
inline std::string codeBlock(const std::string& text, const std::string& indent = "    ")
{
    std::string block;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        block += (line.empty() ? "" : indent + line) + "\n";
    return block;
}

// Whether the document at `path` holds `block` as it is; when not, the
// message gives the block, for the document to be brought up to date.
inline ::testing::AssertionResult documentShows(const char* path, const std::string& block)
{
    if (readFile(path).find(block) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "it now reads:\n" << block;
}
