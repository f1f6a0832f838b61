#pragma once

// The code blocks of the project's documents, and the install that the README's Installing
// section makes, which the documents' commands run on.

#include <string>
#include <vector>

struct CodeBlock {
    std::string document; // its path under the top of the sources, as "docs/batch.md"
    int line = 0;         // of the opening fence, counted from 1
    std::string language; // what follows the opening fence: "sh", "text", or empty
    std::string text;
};

// The fenced blocks of a document's text, in their order.
std::vector<CodeBlock> codeBlocks(const std::string& document, const std::string& text);

// The documents whose commands a user runs: README.md, then docs/*.md in name order.
std::vector<std::string> userDocuments(const std::string& top);

// Where ReadmeInstalling builds a clean copy of the sources with the README's Installing
// commands: the copy in source/, the home whose ~/.local it installs into in home/.
std::string readmeInstallingFolder();
// Written last by ReadmeInstalling, so that a half-made install is not taken for one.
std::string readmeInstallingDone();
