#pragma once

#include "DataSet.h"

#include <QObject>

#include <functional>
#include <optional>

class TServerMethods1Client;

namespace vorpa {

class DSConnection;
class ResultReader;

/// Fetches one list given as a reader on a copy of bagc, in the background (the copy opened with
/// retries and no closing message), and hands the rows to done on the user-interface thread:
/// nothing when no connection could be had or the call failed. done does not run once context
/// is gone.
void LoadReaderListInBackground(DSConnection &bagc, std::function<ResultReader *(TServerMethods1Client &)> call,
                                QObject *context, std::function<void(std::optional<DataSet>)> done);

} // namespace vorpa
