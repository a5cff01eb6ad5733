// Runs the program with the working directory argv[1], which must lie
// outside every drive letter: exits with 99, running nothing, when it
// cannot be made so.
#include <windows.h>

#include <cwchar>

int zunt_main();

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2 || !::SetCurrentDirectoryW(argv[1]))
        return 99;
    wchar_t here[MAX_PATH];
    DWORD n = ::GetFullPathNameW(L".", MAX_PATH, here, nullptr);
    // "C:\..." or "\\?\C:\...": a drive letter after all.
    const wchar_t* path = n >= 4 && std::wcsncmp(here, L"\\\\?\\", 4) == 0 ? here + 4 : here;
    if (n == 0 || n >= MAX_PATH || (path[0] != L'\0' && path[1] == L':'))
        return 99;
    return zunt_main();
}
