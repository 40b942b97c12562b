// The program's failure model.  Operations throw one of these and the
// boundary of a command or a solver stage catches fw::Exception and shows
// Message() in a message box (nothing for a silent stop).
//
//   throw fw::IdError(3011);                 // a string-table text
//   throw fw::IdError(0);                    // a silent stop (Esc, Cancel)
//   throw fw::TextError(fw::Format(...));    // an already formatted text
//   throw fw::FileError(FileError::NotFound, path);
//   throw fw::ArchiveError(ArchiveError::EndOfFile, path);
#pragma once

#include <exception>
#include <string>

namespace fw {

class Exception : public std::exception {
public:
    // The text to show; empty for a silent stop.
    virtual std::string Message() const = 0;
    bool IsSilent() const { return Message().empty(); }
    const char* what() const noexcept override;

protected:
    mutable std::string m_what;
};

// A string-table id; 0 means stop without a message.
class IdError : public Exception {
public:
    explicit IdError(int id) : m_id(id) {}
    int Id() const { return m_id; }
    std::string Message() const override;

private:
    int m_id;
};

// A message that was formatted where the failure happened.
class TextError : public Exception {
public:
    explicit TextError(std::string text) : m_text(std::move(text)) {}
    std::string Message() const override { return m_text; }

private:
    std::string m_text;
};

// Opening, reading, writing, renaming or removing a file failed.
class FileError : public Exception {
public:
    enum Cause { Generic, NotFound, BadPath, AccessDenied, SharingViolation, DiskFull, EndOfFile, RemoveFailed,
                 NotRegular };  // a folder, FIFO, socket or device where a file belongs
    FileError(Cause cause, std::string path, int osError = 0)
        : m_cause(cause), m_path(std::move(path)), m_osError(osError) {}
    // The error for a failed system call that set errno to `osError`.
    static FileError FromErrno(int osError, std::string path);
    Cause GetCause() const { return m_cause; }
    const std::string& Path() const { return m_path; }
    int OsError() const { return m_osError; }
    std::string Message() const override;

private:
    Cause m_cause;
    std::string m_path;
    int m_osError;
};

// A file's contents are not what its reader expects (short, damaged, wrong kind).
class ArchiveError : public Exception {
public:
    enum Cause { Generic, EndOfFile, BadFormat, BadIndex, BadClass, BadSchema, WriteOnly, ReadOnly };
    ArchiveError(Cause cause, std::string path = {}) : m_cause(cause), m_path(std::move(path)) {}
    Cause GetCause() const { return m_cause; }
    const std::string& Path() const { return m_path; }
    std::string Message() const override;

private:
    Cause m_cause;
    std::string m_path;
};

class MemoryError : public Exception {
public:
    std::string Message() const override;
};

// A failure the user has already been told about: caught silently.
class UserError : public Exception {
public:
    std::string Message() const override { return {}; }
};

// Runs `fn`; on a thrown fw::Exception (or std::bad_alloc) shows its message
// through the message-box interface and returns false.  The catch at the
// boundary of every command and stage.
template <class Fn> bool RunReportingErrors(Fn&& fn);

void ReportError(const Exception& e);

}  // namespace fw

#include <new>

template <class Fn> bool fw::RunReportingErrors(Fn&& fn)
{
    try {
        fn();
        return true;
    } catch (const fw::Exception& e) {
        ReportError(e);
    } catch (const std::bad_alloc&) {
        ReportError(MemoryError());
    }
    return false;
}
