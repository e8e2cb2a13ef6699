#pragma once

// Generated lists for the fake service: an owner with years of data instead of the demo's handful
// of items. Every list route of the demo fixture (reminders, agenda events, ideas, mail alerts
// with their arrived mails, songs on the robot's card, finance movements) answers `n` items made
// up from Spanish words, with accents. The same `n`, `seed` and day give the same answers: the
// generator draws from std::mt19937 (whose sequence the standard fixes) and places every time on
// the local day of `now` (a time of day on a quarter hour, days before and after it).

#include "tests/support/demo_fixture.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>

namespace tavik::testing {

struct GeneratedLists {
    nlohmann::ordered_json reminders;  // GET /reminders
    nlohmann::ordered_json agenda;     // GET /gcal/agenda
    nlohmann::ordered_json notas;      // GET /notas
    nlohmann::ordered_json avisos;     // GET /correo/avisos: n alerts, n arrived mails among them
    nlohmann::ordered_json pistas;     // GET /musica/sd/lista: n songs in about n / 25 folders
    nlohmann::ordered_json movs;       // the "movs" of GET /finanzas/periodo

    static GeneratedLists make(int n, std::uint32_t seed, const QDateTime &now);
};

// Names of files the workspace of such an owner holds: `n` distinct names, with accents and
// spaces, under the same determinism. With `palabra`, every name contains it (as a search for it
// finds them all).
QStringList generatedFileNames(int n, std::uint32_t seed, const QString &palabra = QString());

// Replaces the list routes of `fixture` with `lists` (keeping the rest of each answer, as the
// finance period's totals), and adds the card's song list route.
void installGenerated(DemoFixture &fixture, const GeneratedLists &lists);

}  // namespace tavik::testing
