// The files the render tool makes: written whole or not at all.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace render {

// Fills an open file; gives empty, or why not.
using FileContents = std::function<std::string(std::FILE* file)>;

// Writes `contents` to `path`; empty, or why not. A regular file (or none yet) takes the new
// contents only once they are whole, so that a failure leaves it as it was and makes no file; a
// device, a pipe or another such target is written in place. Nothing found there is removed.
std::string WriteOutputFile(const std::string& path, const FileContents& contents);

}  // namespace render
