// Reading a result in the background: a thread with a session of its own copies rows into an
// arena and hands them to the program's thread in batches, which the store appends.
#include "platform/db/DataSetImpl.h"
#include "platform/db/SessionInterrupt.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <errmsg.h>
#include <mysqld_error.h>
#include <optional>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace dataset;
using Clock = std::chrono::steady_clock;

namespace {

// The rows the program waits for before a progressive open returns: a screenful and more.
constexpr size_t FirstBatch = 50;
// Later batches: a few a second, so that taking them and growing the grid costs the program's
// thread (and the processors the read needs) next to nothing, while the scroll bar still grows
// visibly.
constexpr size_t LaterBatch = 32768;
constexpr auto BatchInterval = std::chrono::milliseconds(100);

std::atomic<int> rowDelayForTests{0};

TWaitHandler& waitHandler() {
    static TWaitHandler handler;
    return handler;
}

// Over TLS a session cut off shows as the TLS layer's error.
bool sessionLost(unsigned err) {
    return err == CR_SERVER_GONE_ERROR || err == CR_SERVER_LOST || err == CR_SERVER_LOST_EXTENDED ||
           err == CR_SSL_CONNECTION_ERROR;
}

// The failure of the statement on a reading session, of the class the shared session's would be.
std::exception_ptr statementFailure(MYSQL* h) {
    const unsigned err = mysql_errno(h);
    const QString msg = QString::fromUtf8(mysql_error(h));
    if (sessionLost(err))
        return std::make_exception_ptr(EConexaoPerdida(msg, err));
    return std::make_exception_ptr(EBancoDeDados(msg, err));
}

} // namespace

TReadStopped::TReadStopped() : std::runtime_error("Leitura interrompida pelo usuário.") {}

// ---- Reader ----------------------------------------------------------------------------------

struct Reader::Shared : TZConnection::BackgroundRead {
    std::mutex m;
    std::condition_variable arrived;
    Taken ready;
    bool wakePending = false;
    std::function<void()> wake;
    bool stop = false;
    unsigned long serverThread = 0;
    bool querySent = false;
    bool finished = false;
    // Cuts the thread's sessions off when the connection ends the read (Abort).
    TSessionInterrupt interrupt;
    std::atomic<bool> ended{false}; // the thread's last step

    // Under m: tells the program that something is ready, once until it takes it.
    void signal() {
        arrived.notify_all();
        if (!wakePending && wake) {
            wakePending = true;
            wake();
        }
    }

    // Under m: asks the read to stop; the server's session to kill, when a statement of it runs.
    unsigned long requestStop() {
        if (stop || finished)
            return 0;
        stop = true;
        return querySent ? serverThread : 0;
    }

    bool Ended() const override { return ended.load(std::memory_order_acquire); }

    void Abort(TZConnection& connection) override {
        unsigned long thread = 0;
        {
            std::lock_guard lock(m);
            thread = requestStop();
        }
        if (thread)
            connection.KillQuery(thread);
        interrupt.Interrupt();
    }
};

namespace {

void readRows(const std::shared_ptr<Reader::Shared>& sh, const std::shared_ptr<Arena>& arena,
              const QByteArray& statement, MysqlPtr session, const TZConnection::SessionFactory& sessions,
              const TZConnection::SessionKeeper& keep, size_t firstBatch) {
    const TSessionInterrupt::Scope interruptible(sh->interrupt);
    std::optional<TSessionInterrupt::Watch> watch; // of `session`, while this thread uses it
    std::exception_ptr failure;                    // why the read ended early
    bool sound = false;                            // the session can serve the next read
    const auto finish = [&](std::vector<char**>* rest) {
        {
            std::lock_guard lock(sh->m);
            if (rest)
                sh->ready.rows.insert(sh->ready.rows.end(), rest->begin(), rest->end());
            sh->ready.done = true;
            if (!sh->stop && failure) {
                sh->ready.failure = failure;
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& e) {
                    sh->ready.error = MensagemDe(e);
                }
            }
            sh->finished = true;
            sh->signal();
        }
        watch.reset();
        // A session already connected and warm: the next read starts at once on it. One cut off
        // by the connection is good only for closing.
        if (sound && keep && !sh->interrupt.Interrupted())
            keep(std::move(session));
    };
    try {
        bool kept = session != nullptr;
        bool stopped = false;
        for (;;) {
            if (!session)
                session = sessions();
            MYSQL* h = session.get();
            watch.emplace(sh->interrupt, h);
            {
                std::lock_guard lock(sh->m);
                stopped = sh->stop;
                sh->serverThread = mysql_thread_id(h);
                sh->querySent = !stopped;
            }
            if (stopped ||
                mysql_real_query(h, statement.constData(), static_cast<unsigned long>(statement.size())) == 0)
                break;
            // A kept session the server has dropped meanwhile (its idle timeout): once more on a
            // new one. Any other failure is the statement's.
            if (kept && sessionLost(mysql_errno(h)) && !sh->interrupt.Interrupted()) {
                kept = false;
                watch.reset();
                session.reset();
                continue;
            }
            std::rethrow_exception(statementFailure(h));
        }
        if (stopped) {
            // Stopped before the statement went: the session is as it was. A stop after it went
            // is seen among the rows, and the statement ended there as below.
            sound = true;
            finish(nullptr);
            return;
        }
        MYSQL* h = session.get();
        ResultPtr res(mysql_use_result(h));
        if (!res) {
            if (mysql_field_count(h) != 0)
                std::rethrow_exception(statementFailure(h));
            throw Exception(QStringLiteral("The statement returned no result set"));
        }
        std::vector<Column> columns = columnsOf(res.get());
        const auto n = static_cast<unsigned>(columns.size());
        {
            std::lock_guard lock(sh->m);
            sh->ready.columns = std::move(columns);
            sh->ready.columnsKnown = true;
        }
        std::vector<char**> batch;
        batch.reserve(firstBatch);
        size_t limit = firstBatch;
        auto last = Clock::now();
        const auto handOver = [&] {
            std::lock_guard lock(sh->m);
            sh->ready.rows.insert(sh->ready.rows.end(), batch.begin(), batch.end());
            sh->signal();
            stopped = sh->stop;
        };
        const size_t pointers = (n + 1) * sizeof(char*);
        while (MYSQL_ROW row = mysql_fetch_row(res.get())) {
            const unsigned long* lengths = mysql_fetch_lengths(res.get());
            size_t bytes = pointers;
            for (unsigned c = 0; c < n; ++c)
                bytes += row[c] ? lengths[c] + 1 : 0;
            char** r = reinterpret_cast<char**>(arena->Reserva(bytes));
            char* to = reinterpret_cast<char*>(r + n + 1);
            for (unsigned c = 0; c < n; ++c) {
                if (!row[c]) {
                    r[c] = nullptr;
                    continue;
                }
                r[c] = to;
                memcpy(to, row[c], lengths[c]);
                to += lengths[c];
                *to++ = 0;
            }
            r[n] = to;
            batch.push_back(r);
            if (const int delay = rowDelayForTests.load(std::memory_order_relaxed))
                std::this_thread::sleep_for(std::chrono::microseconds(delay));
            if (batch.size() >= limit || (batch.size() % 1024 == 0 && Clock::now() - last > BatchInterval)) {
                handOver();
                batch.clear();
                if (limit == firstBatch)
                    // The rest reads behind the program's own work when the processors are short:
                    // the server waits for this thread, so a slower read also frees the server for
                    // the shared session's statements.
                    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
                limit = LaterBatch;
                last = Clock::now();
                if (stopped)
                    break;
            }
        }
        if (!stopped) {
            std::lock_guard lock(sh->m);
            stopped = sh->stop;
        }
        if (stopped) {
            // Freeing the result reads what the server still sends. The program's KILL ends the
            // statement within a few rows; when the rows go on (the KILL came before the
            // statement ran) it is killed from a session of this thread's own. A read the
            // connection cut off has nothing more to read.
            const auto deadline = Clock::now() + std::chrono::milliseconds(50);
            bool ended = false;
            while (!ended && Clock::now() < deadline)
                for (int i = 0; i < 256 && !ended; ++i)
                    ended = mysql_fetch_row(res.get()) == nullptr;
            if (!ended && !sh->interrupt.Interrupted()) {
                try {
                    MysqlPtr killer = sessions();
                    const QByteArray kill =
                        "KILL QUERY " + QByteArray::number(static_cast<qulonglong>(mysql_thread_id(h)));
                    mysql_real_query(killer.get(), kill.constData(), static_cast<unsigned long>(kill.size()));
                } catch (const std::exception&) {
                    // Out of reach: the read below ends with the lost session.
                }
            }
            res.reset();
            // Killed, the statement leaves the session as sound as one that ended.
            const unsigned err = mysql_errno(h);
            sound = err == 0 || err == ER_QUERY_INTERRUPTED;
            finish(&batch);
            return;
        }
        if (mysql_errno(h) != 0)
            failure = statementFailure(h);
        res.reset();
        sound = !failure;
        finish(&batch);
    } catch (const std::exception&) {
        failure = std::current_exception();
        finish(nullptr);
    }
}

} // namespace

Reader::Reader(QByteArray statement, TZConnection& connection, std::function<void()> wake, size_t firstBatch)
    : shared_(std::make_shared<Shared>()), arena_(std::make_shared<Arena>()) {
    shared_->wake = std::move(wake);
    std::thread thread([sh = shared_, arena = arena_, statement = std::move(statement),
                        session = connection.TakeIdleSession(), sessions = connection.ReaderSessions(),
                        keep = connection.IdleSessionKeeper(), firstBatch]() mutable {
        // Named, so that a look at the process (top -H, a debugger) tells the reads apart.
        pthread_setname_np(pthread_self(), TDataSet::ReadingThreadName);
        readRows(sh, arena, statement, std::move(session), sessions, keep, firstBatch);
        session.reset();
        arena.reset();
        sh->ended.store(true, std::memory_order_release);
    });
    connection.AdoptReadingThread(std::move(thread), shared_);
}

Reader::~Reader() {
    std::lock_guard lock(shared_->m);
    shared_->stop = true;
    shared_->wake = nullptr;
}

Reader::Taken Reader::take() {
    std::lock_guard lock(shared_->m);
    Taken t;
    t.columnsKnown = shared_->ready.columnsKnown;
    if (t.columnsKnown && !shared_->ready.columns.empty())
        t.columns = std::move(shared_->ready.columns);
    t.rows.swap(shared_->ready.rows);
    t.done = shared_->ready.done;
    t.error = shared_->ready.error;
    t.failure = shared_->ready.failure;
    shared_->wakePending = false;
    return t;
}

void Reader::waitForMore(int ms) {
    std::unique_lock lock(shared_->m);
    shared_->arrived.wait_for(lock, std::chrono::milliseconds(ms),
                              [this] { return !shared_->ready.rows.empty() || shared_->ready.done; });
}

void Reader::stop(const std::function<void(unsigned long)>& killer) {
    unsigned long thread = 0;
    {
        std::lock_guard lock(shared_->m);
        thread = shared_->requestStop();
    }
    // The thread may be waiting for the server's first row (a long sort): only a KILL ends that.
    if (thread && killer)
        killer(thread);
}

bool Reader::finished() const {
    std::lock_guard lock(shared_->m);
    return shared_->finished;
}

void Reader::SetRowDelayForTests(int microseconds) {
    rowDelayForTests = microseconds;
}

// ---- Store -----------------------------------------------------------------------------------

void Store::append(const std::vector<char**>& rows, const std::shared_ptr<Arena>& arena) {
    if (rows.empty())
        return;
    if (arena && (data_.arenas.empty() || data_.arenas.back() != arena))
        data_.arenas.push_back(arena);
    data_.rows.insert(data_.rows.end(), rows.begin(), rows.end());
    ords_.reserve(data_.rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        ords_.push_back(nextOrd_++);
}

// ---- Impl ------------------------------------------------------------------------------------

bool TDataSet::Impl::readsInBackground() const {
    return progressive && conn && !conn->UncommittedWrites();
}

Result TDataSet::Impl::startReading() {
    TZConnection* c = connection();
    const QByteArray texto = statement();
    // Each wake names the reader it came from: one left over from an earlier read finds another
    // reader here and takes nothing.
    auto wake = std::make_shared<dataset::Reader*>(nullptr);
    QPointer<TDataSet> owner(q);
    reader = std::make_unique<Reader>(
        texto, *c,
        [owner, wake] {
            QMetaObject::invokeMethod(
                owner.data(),
                [owner, wake] {
                    if (owner && owner->d_->reader && owner->d_->reader.get() == *wake)
                        owner->d_->takeRows();
                },
                Qt::QueuedConnection);
        },
        FirstBatch);
    *wake = reader.get();
    complete = false;
    loadError.clear();
    loadStopped = false;
    held.clear();
    heldArena.reset();

    // The first rows (or the end) come before the dataset is open, so that its fields, its
    // emptiness and an error of the statement are known as after any open.
    Reader::Taken first;
    std::vector<char**> rows;
    const std::function<bool()> firstRows = [&] {
        if (!reader)
            return true;
        Reader::Taken t = reader->take();
        if (t.columnsKnown && !t.columns.empty())
            first.columns = std::move(t.columns);
        first.columnsKnown = first.columnsKnown || t.columnsKnown;
        rows.insert(rows.end(), t.rows.begin(), t.rows.end());
        first.done = t.done;
        first.error = t.error;
        first.failure = t.failure;
        return first.done || (first.columnsKnown && rows.size() >= FirstBatch);
    };
    if (!firstRows()) {
        opening = true;
        const auto opened = qScopeGuard([this] { opening = false; });
        if (const TWaitHandler& handler = waitHandler()) {
            if (!handler(*q, firstRows) || !reader) {
                reader.reset();
                complete = true;
                throw TReadStopped();
            }
        } else {
            while (!firstRows())
                reader->waitForMore(100);
        }
    }
    if (first.failure || !first.columnsKnown) {
        reader.reset();
        complete = true;
        // The thread's own exception, its class and number kept.
        if (first.failure)
            std::rethrow_exception(first.failure);
        throw Exception(QStringLiteral("The statement returned no result set"));
    }
    Result r;
    r.columns = std::move(first.columns);
    r.rows = std::move(rows);
    r.arenas.push_back(reader->arena());
    if (first.done) {
        reader.reset();
        complete = true;
    }
    return r;
}

void TDataSet::Impl::takeRows() {
    if (!reader || opening)
        return;
    Reader::Taken t = reader->take();
    if (!t.rows.empty()) {
        held.insert(held.end(), t.rows.begin(), t.rows.end());
        heldArena = reader->arena();
    }
    if (t.done) {
        reader.reset();
        complete = t.error.isEmpty();
        loadError = t.error;
    }
    releaseHeld(t.done);
    notify(Event::Load);
}

void TDataSet::Impl::releaseHeld(bool force) {
    // A record being typed keeps its place among the rows: they wait until it is posted.
    if (held.empty() || editing() || state == dsInactive)
        return;
    const bool sorted = !ordering.fieldName().isEmpty();
    // Sorted in a batch at a time, each batch half the rows held at least, so that the sorting
    // of a long read costs a few sorts of the whole, not one per batch.
    if (sorted && !force && reader && held.size() < std::max<size_t>(FirstBatch, size_t(store.count()) / 2))
        return;
    const int firstNew = store.count();
    store.append(held, heldArena);
    const int added = static_cast<int>(held.size());
    held.clear();
    if (sorted) {
        applySort(true);
        notify(Event::Data);
    } else {
        notifier.rowsAppended(firstNew, added);
    }
}

void TDataSet::Impl::dropReader() {
    if (!reader)
        return;
    QPointer<TZConnection> c = conn;
    reader->stop([c](unsigned long thread) {
        if (c)
            c->KillQuery(thread);
    });
    reader.reset();
}

void TDataSet::Impl::stopReading(bool byUser) {
    if (!reader)
        return;
    if (!opening) {
        Reader::Taken t = reader->take();
        held.insert(held.end(), t.rows.begin(), t.rows.end());
        heldArena = reader->arena();
    }
    dropReader();
    complete = false;
    loadStopped = byUser;
    loadError.clear();
    if (!opening) {
        releaseHeld(true);
        notify(Event::Load);
    }
}

bool TDataSet::Impl::waitUntil(const std::function<bool()>& ready) {
    const std::function<bool()> done = [&] {
        takeRows();
        return !reader || ready();
    };
    if (done())
        return true;
    if (const TWaitHandler& handler = waitHandler())
        return handler(*q, done);
    while (!done())
        reader->waitForMore(100);
    return true;
}

int TDataSet::Impl::findRow(const std::function<bool(int)>& test) {
    // A sorted read moves rows as it sorts new ones in: it is searched once it is whole.
    if (!ordering.fieldName().isEmpty() && !waitUntil([] { return false; }))
        return -1;
    int from = 0;
    for (;;) {
        for (int r = from; r < store.count(); ++r)
            if (test(r))
                return r;
        from = store.count();
        if (!reader || !waitUntil([this, from] { return store.count() > from; }) || store.count() <= from)
            return -1;
    }
}

// ---- TDataSet --------------------------------------------------------------------------------

bool TDataSet::Progressive() const {
    return d_->progressive;
}

void TDataSet::SetProgressive(bool progressive) {
    d_->progressive = progressive;
}

bool TDataSet::Loading() const {
    return d_->reader != nullptr;
}

bool TDataSet::LoadComplete() const {
    return d_->complete;
}

QString TDataSet::LoadError() const {
    return d_->loadError;
}

bool TDataSet::LoadStopped() const {
    return d_->loadStopped;
}

void TDataSet::StopLoading() {
    d_->stopReading(true);
}

bool TDataSet::WaitLoaded() {
    return d_->waitUntil([] { return false; }) && d_->complete;
}

void TDataSet::WaitForRows(int ms) {
    if (d_->reader)
        d_->reader->waitForMore(ms);
}

void TDataSet::SetWaitHandler(TWaitHandler handler) {
    waitHandler() = std::move(handler);
}

void TDataSet::SetReadDelayForTests(int microsecondsPerRow) {
    Reader::SetRowDelayForTests(microsecondsPerRow);
}
