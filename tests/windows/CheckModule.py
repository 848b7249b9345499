"""Reads a built Windows deliverable with pefile and checks what Windows and hosts read from
the file itself: the exported entry points, the version resource, and that every DLL it
imports is part of Windows (the compiler's runtime is linked in).

    python3 CheckModule.py vst3|vst2 <module>

Prints each failed check and exits non-zero when there is one."""

import sys

import pefile

EXPORTS = {
    "vst3": {"GetPluginFactory", "InitDll", "ExitDll"},
    "vst2": {"VSTPluginMain"},
}

VERSION_STRINGS = {
    "CompanyName": "BRENN-AUDIO",
    "FileDescription": "Kelvra",
    "ProductName": "Kelvra",
    "FileVersion": "2.6.6",
    "ProductVersion": "2.6.6",
}

NUMERIC_VERSION = (2, 6, 6, 0)
US_ENGLISH, WESTERN_CODE_PAGE = 0x0409, 1252

# DLLs of Windows itself that the framework's Windows code uses (lower case).
SYSTEM_DLLS = {
    "advapi32.dll", "comdlg32.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll",
    "msvcrt.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "version.dll", "wininet.dll", "winmm.dll", "ws2_32.dll", "wsock32.dll",
}


def split_version(most, least):
    return (most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF)


def version_resource(module):
    """The string table's language and code page, its strings, and the fixed numeric
    file and product versions."""
    fixed = module.VS_FIXEDFILEINFO[0]
    tables = [table for info in module.FileInfo[0] if info.Key == b"StringFileInfo" for table in info.StringTable]
    translations = [var.entry.get(b"Translation") for info in module.FileInfo[0] if info.Key == b"VarFileInfo" for var in info.Var]
    return {
        "tables": [(int(table.LangID[:4], 16), int(table.LangID[4:], 16),
                    {key.decode(): value.decode() for key, value in table.entries.items()}) for table in tables],
        "translations": translations,
        "file": split_version(fixed.FileVersionMS, fixed.FileVersionLS),
        "product": split_version(fixed.ProductVersionMS, fixed.ProductVersionLS),
    }


def check(kind, path):
    failures = []
    module = pefile.PE(path)

    if module.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]:
        failures.append("not a 64-bit x86 module")

    exports = {symbol.name.decode() for symbol in module.DIRECTORY_ENTRY_EXPORT.symbols} \
        if hasattr(module, "DIRECTORY_ENTRY_EXPORT") else set()
    if exports != EXPORTS[kind]:
        failures.append(f"exports {sorted(exports)}, expected {sorted(EXPORTS[kind])}")

    imports = {entry.dll.decode().lower() for entry in module.DIRECTORY_ENTRY_IMPORT}
    if not imports or not imports <= SYSTEM_DLLS:
        failures.append(f"imports DLLs that are not part of Windows: {sorted(imports - SYSTEM_DLLS)}")

    if not hasattr(module, "VS_FIXEDFILEINFO"):
        return failures + ["no version resource"]

    version = version_resource(module)

    if version["file"] != NUMERIC_VERSION or version["product"] != NUMERIC_VERSION:
        failures.append(f"numeric file version {version['file']}, product version {version['product']}")

    if len(version["tables"]) != 1:
        failures.append(f"{len(version['tables'])} string tables")

    for language, code_page, strings in version["tables"]:
        if (language, code_page) != (US_ENGLISH, WESTERN_CODE_PAGE):
            failures.append(f"string table for language {language:#06x}, code page {code_page}")
        for key, expected in VERSION_STRINGS.items():
            if strings.get(key) != expected:
                failures.append(f"{key} is {strings.get(key)!r}, expected {expected!r}")

    if version["translations"] != [f"{US_ENGLISH:#06x} {WESTERN_CODE_PAGE:#06x}"]:
        failures.append(f"translations {version['translations']}")

    return failures


def main():
    kind, path = sys.argv[1], sys.argv[2]
    failures = check(kind, path)

    for failure in failures:
        print(f"{path}: {failure}")

    if not failures:
        print(f"{path}: exports, version resource and imports as expected")

    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
