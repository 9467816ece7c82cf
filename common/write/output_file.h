#pragma once

namespace p3 {

// Where a program's image goes: standard output as the program found it, or FILE of `-o FILE`.
//
// A FILE that is a regular file, or that does not exist yet, is never written in place. The image
// goes to a new file in FILE's folder, named ".FILE.PROGRAM-XXXXXX" (six random characters), that
// is renamed onto FILE once the whole image has been written, with FILE's own permission bits (and
// owner and group, where the user may give them), or those that `> FILE` gives a new file. A run
// that fails, or that SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
// SIGXCPU, SIGXFSZ or SIGABRT ends, removes the new file first: FILE then holds what it held
// before, or is still absent. FILE's symbolic links are followed, so that the file they lead to is
// replaced and the links stay. A FILE that is not a regular file (a device such as /dev/null, a
// FIFO) cannot be replaced by a rename and is written straight, as `> FILE` writes it.
//
// Everything lives in static storage, so that a program that takes no heap memory keeps to that
// with -o, and so that the signal handlers find the new file's name.

// Chooses FILE for the next run_program; null or "-" is standard output. The command line calls it
// once it has read the options.
void choose_output(const char* path);

// Opens the chosen output on standard output's descriptor, before the program reads its input,
// so that a FILE that cannot be created fails the run at once, and returns FILE, for the messages
// of the writes to it (null for standard output). Throws a Failure that names FILE.
const char* open_output(const char* program);

// Once every byte is flushed to standard output's descriptor: closes it, which is where some file
// systems report a failed write, and puts the new file in FILE's place. Throws a Failure that
// names FILE (or no file, for standard output); the new file is then still there, for
// discard_output.
void close_output();

// After a failure: removes the new file, if there is one.
void discard_output() noexcept;

}  // namespace p3
