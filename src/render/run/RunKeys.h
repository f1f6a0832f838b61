#pragma once

struct RenderOptions;

// Adds the keys of the --keys file to those of --key, first thing in the run: false after
// one line on stderr when the file cannot be read or understood, holds no key, or puts a
// key on a frame that already has one. True with nothing to do without the option.
bool readKeysFileOfRun(RenderOptions& options);
