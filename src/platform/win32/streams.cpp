// The standard handles on Windows, and standard output and standard
// error over them for the core: standard output held in a buffer unless
// it is a character device (the console, NUL); diagnostics with a CR LF
// line break, as UTF-16 to a console.
#include "win32/streams.h"

#include <algorithm>

#include "host.h"
#include "win32/console_text.h"
#include "win32/errors.h"

namespace platform::win32 {
namespace {

// Standard output's handle, as it was when its buffer was made.
HANDLE out_handle = nullptr;

}  // namespace

HANDLE std_handle(DWORD which)
{
    HANDLE h = ::GetStdHandle(which);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

bool is_console(HANDLE h)
{
    DWORD mode;
    return h != nullptr && ::GetConsoleMode(h, &mode);
}

bool same_target(HANDLE a, HANDLE b)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (a == b)
        return true;
    // Windows 10 and later compare the objects themselves; earlier
    // systems lack the call, and a disk file is then known by its volume
    // and index.
    using Compare = BOOL(WINAPI*)(HANDLE, HANDLE);
    static const auto compare = reinterpret_cast<Compare>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernelbase.dll"), "CompareObjectHandles")));
    if (compare != nullptr && compare(a, b))
        return true;
    BY_HANDLE_FILE_INFORMATION x, y;
    return ::GetFileType(a) == FILE_TYPE_DISK && ::GetFileType(b) == FILE_TYPE_DISK &&
           ::GetFileInformationByHandle(a, &x) && ::GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

DWORD write_all(HANDLE h, const char* data, std::size_t size)
{
    if (h == nullptr)
        return 0;
    while (size > 0) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20)), done = 0;
        if (!::WriteFile(h, data, chunk, &done, nullptr))
            return ::GetLastError();
        if (done == 0)
            return ERROR_WRITE_FAULT;
        data += done;
        size -= done;
    }
    return 0;
}

}  // namespace platform::win32

namespace platform::host {

// A character device (the console, NUL) is written at once. The start
// comes first: a setting it refuses ends the program before anything is
// written.
bool stdout_buffered()
{
    start();
    win32::out_handle = win32::std_handle(STD_OUTPUT_HANDLE);
    return win32::out_handle != nullptr && ::GetFileType(win32::out_handle) != FILE_TYPE_CHAR;
}

const char* write_stdout(const char* data, std::size_t size)
{
    DWORD err = win32::write_all(win32::out_handle, data, size);
    return err == 0 ? nullptr : win32::describe_win32(err);
}

const char* diagnostic_line_end()
{
    return "\r\n";
}

// UTF-8 goes to a console as UTF-16 (it would take bytes in its own code
// page), and to anything else as the bytes themselves.
const char* write_stderr(const char* data, std::size_t size)
{
    HANDLE err = win32::std_handle(STD_ERROR_HANDLE);
    DWORD failure = 0;
    if (win32::is_console(err)) {
        win32::ConsoleText text(err);
        text.add(data, size);
        failure = text.write_out();
    } else {
        failure = win32::write_all(err, data, size);
    }
    return failure == 0 ? nullptr : win32::describe_win32(failure);
}

}  // namespace platform::host
