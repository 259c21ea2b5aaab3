#pragma once

#include <QString>

// Parts of the program that it loads only when a command first needs them, so that starting
// it maps none of their libraries: shared-library modules (spreadsheets, the PDF text layer,
// the server client) and helper executables (the old-file reader). An installed program finds
// them in the folders of the install layout, relative to its own folder (buildinfo.h); a
// program in its build tree finds them beside itself.
namespace modules {

// What a module's interface declares, for example:
//   static constexpr char File[] = "libmorvane_sheets.so";
//   static constexpr int Version = 1;         // raised with every change of the interface
//   static QString purpose() { return QStringLiteral("读写表格文件"); }
// The module exports `morvane_module` (see MORVANE_MODULE below).
const void *loadModule(const char *file, int version, const QString &purpose, QString *error);

// The module `Module`, loaded on first use and kept for the rest of the run; nullptr, with
// `*error` saying which file is missing or why it cannot be loaded, for the user.
template<typename Module>
const Module *load(QString *error)
{
    return static_cast<const Module *>(loadModule(Module::File, Module::Version, Module::purpose(), error));
}

// The path of the helper executable `name`; empty, with `*error` set as load() sets it, when
// there is none.
QString helper(const QString &name, const QString &purpose, QString *error);

// Programs built away from the main program (tests, benchmarks) find the modules and helpers
// in `folder`, the build tree's; a folder without them finds none. Modules loaded before are
// forgotten (their code stays mapped).
void useFolder(const QString &folder);

} // namespace modules

// Makes a module of `Implementation`, which implements `Interface`: the module's one exported
// function gives the program its instance, when the program expects this interface's version.
#define MORVANE_MODULE(Interface, Implementation)                                                             \
    extern "C" Q_DECL_EXPORT const void *morvane_module(int version)                                          \
    {                                                                                                         \
        static const Implementation instance;                                                                 \
        return version == Interface::Version ? static_cast<const Interface *>(&instance) : nullptr;           \
    }
