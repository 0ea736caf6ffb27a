#pragma once
// One step of a command that reads or writes a file, or takes data from outside the program, run so
// that no exception leaves it.

#include <QString>

#include <functional>

namespace fw {

// Runs work. Any exception it lets out becomes false with `failed` as the message in *error (when
// memory ran out: a message saying so instead); what the exception said goes to the program log
// under `failed`, not to the user.
bool RunGuarded(const QString &failed, QString *error, const std::function<bool(QString *error)> &work);

} // namespace fw
