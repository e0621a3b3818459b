#pragma once
// File-level care for data files and the copies made of them: private modes, the owner's settings kept when
// a file is replaced, temporary files that a killed step leaves behind, and dated names.
#include <QString>

// Files the program makes hold a shop's data: readable by their owner only.
constexpr unsigned kPrivateFileMode = 0600;
constexpr unsigned kPrivateFolderMode = 0700;

// The file a path names, following symbolic links; the path itself when it names nothing yet.
QString ResolvedPath(const QString& path);

// Whether two paths name one file (device and inode), found without opening either.
bool SameFile(const QString& a, const QString& b);

// Gives from the mode and owner of existing (the file it is about to replace). Owner changes that are not
// allowed are skipped: the mode is still kept.
void TakeOverAttributes(const QString& from, const QString& existing);

// Makes path readable by its owner only; false when that failed.
bool MakePrivate(const QString& path, bool folder = false);

// A new temporary file beside near (prefix + random + ".tmp"), created empty and private, and marked as in
// use for as long as this object lives, so that RemoveLeftovers never takes it. Removed (with the engine's
// side files) when the object dies, unless Keep() was called after it took another file's place.
class TTempFile {
public:
    TTempFile(const QString& near, const QString& prefix);
    ~TTempFile();
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    const QString& Path() const { return m_path; }
    // The file now lives under another name: nothing is removed, and the mark is given up.
    void Keep();

private:
    QString m_path;
    int m_fd = -1;
};

// Removes the temporary files of compaction, restore and backup ("~CP", "~RS", "~BK" + ".tmp") in folder
// that no running step holds, with their side files: the leftovers of killed runs. Returns how many went.
int RemoveLeftovers(const QString& folder);

// folder + base + "-yyyyMMdd-hhmmss" (the program's clock) + suffix, with "-2", "-3", ... added when that
// name is taken.
QString DatedFreeName(const QString& folder, const QString& base, const QString& suffix);
