/*
 * Runs one server call that returns a reader on a cloned connection away from the user-interface
 * thread, then passes the rows, or nothing on failure, to done through Await. The shared Job keeps
 * the clone and the result alive between the worker lambda and the completion lambda.
 */
#include "ReaderListLoad.h"

#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "ResultReader.h"
#include "beklesinu.h"
#include "proxim.h"

#include <memory>

namespace vorpa {

void LoadReaderListInBackground(DSConnection &bagc, std::function<ResultReader *(TServerMethods1Client &)> call,
                                QObject *context, std::function<void(std::optional<DataSet>)> done)
{
    struct Job {
        std::unique_ptr<DSConnection> connection;
        std::optional<DataSet> result;
    };
    auto job = std::make_shared<Job>();
    job->connection = bagc.CloneConnection();
    StartAsync([job, call = std::move(call)] {
        try {
            if (OpenConnectionWithRetry(*job->connection, 0)) {
                {
                    TServerMethods1Client proxy(*job->connection);
                    ResultReader *reader = call(proxy);
                    // A null reader gives an empty DataSet rather than nothing, so done can tell
                    // no rows apart from a failure.
                    job->result = reader ? reader->toDataSet() : DataSet();
                }
                job->connection->Close();
            }
        } catch (const std::exception &) {
            job->result.reset();
        }
        // Its socket belongs to this thread.
        job->connection.reset();
    })->Await([job, done = std::move(done)] { done(std::move(job->result)); }, context);
}

} // namespace vorpa
