#ifndef XMLTR_FILES_WHOLE_FILE_PLATFORM_H_
#define XMLTR_FILES_WHOLE_FILE_PLATFORM_H_

// The calls of ReadWholeFile and WriteWholeFile that differ between
// platforms; whole_file.cc keeps the steps. A file is a descriptor of the
// platform's C library, -1 for none. Interrupted calls are retried inside.

#include <cstddef>
#include <cstdint>

#include "files/whole_file.h"

// Opens the file at `path`, links followed, for reading and measures it; the
// open never waits (for a FIFO's writer, a device), and only a regular file is
// kept open. -1 when it cannot be opened or is no regular file; errno is then
// EMFILE or ENFILE when no descriptor was left.
int OpenForReading(const char* path, uint64_t* size);

// The count of bytes read, 0 at the end of the file, -1 on an error.
int64_t ReadSome(int file, void* data, size_t size);

// Creates the file `path` for writing, only if no file, folder or link of that
// name exists (*nameTaken is then set); a link there is never followed. The
// file gets the permission bits of the file at `model` when there is one, the
// defaults for a new file otherwise. -1 on failure, and also when `model` is a
// file the platform marks as not to be replaced (the read-only attribute on
// Windows).
int CreateExclusive(const char* path, const char* model, bool* nameTaken);

// The count of bytes written, at least 1; -1 on an error.
int64_t WriteSome(int file, const void* data, size_t size);

// Asks the system to put the file's data on the disk and waits until it is
// there; false when it fails.
bool FlushToDisk(int file);

// Opens the file at `path` again, a link there never followed, only so that
// FlushToDisk can be asked of it; -1 when it cannot be opened or is no regular
// file. As for OpenForReading, the open never waits.
int OpenForFlush(const char* path);

// Asks the system to start putting the file's written data on the disk, and
// returns without waiting: a later FlushToDisk then has less to wait for.
// Only a hint; nothing depends on it, and where the system has no such call
// (Windows) it does nothing.
void StartWriteBack(int file);

// Puts on the disk the entries of the folder that holds the file `path` (the
// folder part of the path, or the current folder when it has none): names
// created, renamed or removed there survive a power cut once this returned
// true; false when it fails. On Windows the renames themselves wait until
// they are on the disk, and this has nothing left to do.
bool FlushFolderOf(const char* path);

// The identity of the file at `path`, links followed; false when nothing can
// be found there.
bool IdentifyFile(const char* path, TFileIdentity* identity);

// The identity of the open file; false when it cannot be asked.
bool IdentifyOpenFile(int file, TFileIdentity* identity);

// Closes the file; false when closing reports an error. A file whose flush
// StartWriteBack started may be closed later, once that is done: an error of
// that close is then what FlushToDisk tells for the file opened again.
bool CloseFile(int file);

// Whether something stands at `path`, and whether that is a folder.
bool PathExists(const char* path, bool* isFolder);

// Renames `from` to `to` only if nothing stands at `to` (*nameTaken is then
// set).
bool RenameNoReplace(const char* from, const char* to, bool* nameTaken);

// Renames `from` to `to`. A file at `to` is replaced where the platform's
// rename does that (POSIX), and makes the rename fail where it does not
// (Windows).
bool RenameFile(const char* from, const char* to);

// Whether RenameFile replaces a file at `to` in one step, so that the name
// leads to the old file or the new one at every moment.
bool RenameReplacesAtomically();

// Removes the file at `path`; false when it cannot.
bool RemoveFile(const char* path);

// Fills `data` with bytes from the system's unpredictable source.
void SystemRandomBytes(unsigned char* data, size_t size);

// For tests: makes MakeRandomName draw its bytes from `source`, or from the
// system again when it is null. MakeRandomName asks for a batch of 32 bytes
// per name and needs a second batch only when it rejects a byte of 252 or more
// (which keeps every character equally likely).
using RandomBytesSource = void (*)(unsigned char* data, size_t size);
void SetRandomSourceForTesting(RandomBytesSource source);

// For tests: the next `count` temporary files are created and then fail to be
// written, as on a full disk.
void FailTemporaryWritesForTesting(int count);

// For tests: memory runs out for a batch as it puts its files in place. The
// batch's allocations there (CommitInBackground's hand-over to its thread,
// the room a group takes, each failed file reported) are numbered from 0 in
// the order they come; from now, those numbered `skip` to `skip + count - 1`
// throw std::bad_alloc. A count of 0 ends it.
void RunOutOfMemoryForTesting(int skip, int count);

// For tests: SafeReplace goes through a backup name as where RenameFile
// cannot replace a file, or as usual again when `on` is false.
void UseBackupStepForTesting(bool on);

// Whether the program was asked to stop (SetStopQuery in whole_file.h). A wait
// of the platform's for a flush that another thread runs asks it now and then
// and gives up once it is true: FlushToDisk then gives false.
bool StopAsked();

// For tests, Windows half only: every flush to the disk takes `ms`
// milliseconds longer, as on a slow USB stick or network share; 0 ends it,
// and the flushes that wait then go on at once.
void SlowFlushesForTesting(int ms);

// For tests, Windows half only: how many flushes to the disk have started,
// and how many have ended, since the process started.
void CountFlushesForTesting(int* started, int* ended);

// For tests, Windows half only: every creation of a temporary file fails as
// in a folder that lets the user create no file, and counts its tries in
// *tries; null ends it.
void DenyCreatingForTesting(int* tries);

// For tests, Windows half only: the next `count` reads fail as where another
// program has locked a part of the file.
void LockReadsForTesting(int count);

// For tests, Windows half only: the next `count` closes that the threads
// flushing files make after a flush report an error, as a network share may.
void FailFlushedClosesForTesting(int count);

// For tests, Windows half only: waits until every flush that StartWriteBack
// started has ended and the file it flushed has been closed.
void WaitForFlushesForTesting();

// For tests, POSIX half only: RenameNoReplace acts as on a file system that
// lacks the atomic no-replace rename, or as usual again when `on` is false.
void DenyAtomicNoReplaceForTesting(bool on);

// For tests: makes RenameNoReplace, RenameFile and RemoveFile fail without
// touching anything whenever `fails` says so for the call ("rename" or
// "remove") and its paths (`to` is null for a removal); null ends it. The
// platform's calls ask FailsForTesting first.
using FailureFilter = bool (*)(const char* call, const char* from, const char* to);
void SetFailuresForTesting(FailureFilter fails);
bool FailsForTesting(const char* call, const char* from, const char* to);

#endif  // XMLTR_FILES_WHOLE_FILE_PLATFORM_H_
