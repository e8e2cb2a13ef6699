#pragma once

// Machine-wide search by file name, one search root at a time. It answers the candidate paths
// in the tool's order; the caller filters them (user files only) and bounds the result.
//
// macOS form: Spotlight's command-line tool ("mdfind -onlyin <root> -name <text>", separate
// arguments, no shell). Linux stand-in: a bounded walk of the root matching names that contain
// the text, case-insensitively (as "-name" does).

#include "app_export.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace tavik {

class ProcessRunner;

class TAVIK_APP_EXPORT NameSearch {
public:
    using Candidatos = std::function<void(const QStringList &paths)>;
    virtual ~NameSearch();
    // `done` runs once, on a later turn of the event loop on the calling thread, only while
    // `context` (when given) lives. A search that cannot run answers an empty list.
    virtual void candidatos(const QString &root, const QString &texto, QObject *context, Candidatos done) = 0;
};

class TAVIK_APP_EXPORT MdfindNameSearch : public NameSearch {
public:
    static constexpr int kLimiteMs = 30000;
    explicit MdfindNameSearch(ProcessRunner *runner) : m_runner(runner) {}
    void candidatos(const QString &root, const QString &texto, QObject *context, Candidatos done) override;
    // mdfind's standard output split into lines (LF, CR LF or CR), untrimmed, empty ones kept.
    static QStringList lineas(const QByteArray &output);

private:
    ProcessRunner *m_runner;
};

class TAVIK_APP_EXPORT WalkNameSearch : public NameSearch {
public:
    struct Limites {
        int profundidad = 12;        // folders below the root that are opened
        int entradas = 300000;       // entries looked at per root
        int candidatos = 5000;       // paths answered per root
    };
    WalkNameSearch() : WalkNameSearch(Limites{}) {}
    explicit WalkNameSearch(Limites limites);
    ~WalkNameSearch() override;
    void candidatos(const QString &root, const QString &texto, QObject *context, Candidatos done) override;
    // The walk itself (any thread).
    static QStringList recorrer(const QString &root, const QString &texto, const Limites &limites);

private:
    Limites m_limites;
    QObject m_anchor;
    QThreadPool m_pool;
};

// The form of this system: mdfind on macOS, the walk elsewhere.
TAVIK_APP_EXPORT std::unique_ptr<NameSearch> crearNameSearch(ProcessRunner *runner);

}  // namespace tavik
