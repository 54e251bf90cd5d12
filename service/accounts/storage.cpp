#include "accounts/storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The folders made on the way are the owner's alone, as the file is: it holds password hashes.
bool makePrivateFolder(const QString &path)
{
    const QFileInfo folder(path);
    return folder.isDir() ||
           (makePrivateFolder(folder.absolutePath()) &&
            QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Any number, as long as every instance sharing a PostgreSQL database uses the same one.
constexpr qint64 SchemaLockKey = 0x4c65786f726e01;

const char *const SqliteTables[] = {
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS accounts ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " email TEXT NOT NULL UNIQUE,"
    " password_hash TEXT NOT NULL,"
    " level INTEGER NOT NULL,"
    " cap INTEGER NOT NULL,"
    " disabled INTEGER NOT NULL DEFAULT 0,"
    " created_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS banner_reports ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " userid TEXT NOT NULL,"
    " src_lang TEXT NOT NULL,"
    " dest_lang TEXT NOT NULL,"
    " text TEXT NOT NULL,"
    " received_at TEXT NOT NULL)",
};

const char *const PostgresTables[] = {
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS accounts ("
    " id BIGSERIAL PRIMARY KEY,"
    " email TEXT NOT NULL UNIQUE,"
    " password_hash TEXT NOT NULL,"
    " level INTEGER NOT NULL,"
    " cap INTEGER NOT NULL,"
    " disabled BOOLEAN NOT NULL DEFAULT FALSE,"
    " created_at TIMESTAMPTZ NOT NULL)",
    "CREATE TABLE IF NOT EXISTS banner_reports ("
    " id BIGSERIAL PRIMARY KEY,"
    " userid TEXT NOT NULL,"
    " src_lang TEXT NOT NULL,"
    " dest_lang TEXT NOT NULL,"
    " text TEXT NOT NULL,"
    " received_at TIMESTAMPTZ NOT NULL)",
};

QString sql(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

Storage::Storage()
    : m_name(QStringLiteral("lexorn-%1").arg(reinterpret_cast<quintptr>(this), 0, 16))
{}

Storage::~Storage()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QString Storage::accountKey(const QString &email)
{
    return email.trimmed().toLower();
}

QString Storage::describe(const QString &database)
{
    if (!database.startsWith(QLatin1String("postgres")))
        return database;
    return QUrl(database).toString(QUrl::RemovePassword);
}

bool Storage::fail(const QString &what, const QSqlError &error)
{
    m_error = QStringLiteral("%1: %2").arg(what, error.text());
    return false;
}

bool Storage::open(const QString &database, QString &error)
{
    m_error.clear();
    m_postgres = database.startsWith(QLatin1String("postgresql://")) ||
                 database.startsWith(QLatin1String("postgres://"));
    const bool opened = m_postgres ? openPostgres(database) : openSqlite(database);
    if (!opened || !configureSession() || !createSchema()) {
        error = QStringLiteral("database %1: %2").arg(describe(database), m_error);
        return false;
    }
    return true;
}

bool Storage::openSqlite(const QString &path)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        m_error = QStringLiteral("the Qt SQLite driver is not installed (libqt6sql6-sqlite)");
        return false;
    }
    if (!makePrivateFolder(QFileInfo(path).absolutePath())) {
        m_error = QStringLiteral("cannot create its folder");
        return false;
    }
    // Create the file ourselves so that it is never readable by others, not even for a moment.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = QStringLiteral("cannot create the file");
        return false;
    }
    ::close(fd);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
    // Another writer holds the file for milliseconds; the service's one thread waits meanwhile,
    // so not for long: a report that cannot be written is kept in memory.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=1000"));
    if (!m_db.open())
        return fail(QStringLiteral("cannot open"), m_db.lastError());
    return true;
}

bool Storage::openPostgres(const QString &address)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        m_error = QStringLiteral("the Qt PostgreSQL driver is not installed (libqt6sql6-psql)");
        return false;
    }
    const QUrl url(address, QUrl::StrictMode);
    QString name = url.path();
    if (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    if (!url.isValid() || name.isEmpty() || name.contains(QLatin1Char('/'))) {
        m_error = QStringLiteral("expected postgresql://user[:password]@host[:port]/database");
        return false;
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    m_db.setDatabaseName(name);
    if (!url.host().isEmpty())
        m_db.setHostName(url.host());
    if (url.port() > 0)
        m_db.setPort(url.port());
    if (!url.userName().isEmpty())
        m_db.setUserName(url.userName());
    if (!url.password().isEmpty())
        m_db.setPassword(url.password());
    QStringList options;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &item : items)
        options.append(item.first + QLatin1Char('=') + item.second);
    // Every query waits on the one thread: a server that does not answer must not hold it long.
    if (!url.hasQuery() || !QUrlQuery(url).hasQueryItem(QStringLiteral("connect_timeout")))
        options.append(QStringLiteral("connect_timeout=2"));
    m_db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!m_db.open())
        return fail(QStringLiteral("cannot connect"), m_db.lastError());
    return true;
}

bool Storage::configureSession()
{
    QSqlQuery query(m_db);
    if (m_postgres) {
        // Keeps "relation already exists, skipping" notices out of the service's log.
        if (!query.exec(QStringLiteral("SET client_min_messages TO WARNING")))
            return fail(QStringLiteral("session set-up"), query.lastError());
    } else {
        // Lets an administrative command write while the service reads.
        if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
            return fail(QStringLiteral("session set-up"), query.lastError());
    }
    return true;
}

bool Storage::createSchema()
{
    if (!m_db.transaction())
        return fail(QStringLiteral("schema"), m_db.lastError());
    QSqlQuery query(m_db);
    auto rollback = [&](const QString &what) {
        fail(what, query.lastError());
        m_db.rollback();
        return false;
    };
    // Several instances may start at once against one PostgreSQL database.
    if (m_postgres &&
        !query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(SchemaLockKey)))
        return rollback(QStringLiteral("schema lock"));
    if (m_postgres) {
        for (const char *statement : PostgresTables) {
            if (!query.exec(sql(statement)))
                return rollback(QStringLiteral("creating tables"));
        }
    } else {
        for (const char *statement : SqliteTables) {
            if (!query.exec(sql(statement)))
                return rollback(QStringLiteral("creating tables"));
        }
    }
    if (!query.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")))
        return rollback(QStringLiteral("reading the schema version"));
    const QVariant found = query.next() ? query.value(0) : QVariant();
    if (found.isNull()) {
        query.prepare(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
        query.addBindValue(SchemaVersion);
        if (!query.exec())
            return rollback(QStringLiteral("recording the schema version"));
    } else if (found.toInt() != SchemaVersion) {
        m_error = QStringLiteral("schema version %1, but this service knows version %2")
                      .arg(found.toInt())
                      .arg(SchemaVersion);
        m_db.rollback();
        return false;
    }
    query.finish();
    if (!m_db.commit())
        return fail(QStringLiteral("schema"), m_db.lastError());
    return true;
}

bool Storage::attempt(const std::function<bool(QSqlDatabase &)> &work)
{
    m_error.clear();
    if (m_db.isOpen()) {
        if (work(m_db))
            return true;
        QSqlQuery probe(m_db);
        if (!m_postgres || probe.exec(QStringLiteral("SELECT 1")))
            return false; // the connection is fine: the statement itself failed
    }
    // Lost, or not there at the last try: the first request after the server is back finds it.
    m_db.close();
    if (!m_db.open())
        return fail(QStringLiteral("cannot connect"), m_db.lastError());
    if (!configureSession())
        return false;
    m_error.clear();
    return work(m_db);
}

std::optional<Account> Storage::findAccount(const QString &email)
{
    std::optional<Account> account;
    attempt([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT id, email, password_hash, level, cap, disabled "
                                     "FROM accounts WHERE email = ?"));
        query.addBindValue(accountKey(email));
        if (!query.exec())
            return fail(QStringLiteral("reading an account"), query.lastError());
        if (query.next()) {
            Account found;
            found.id = query.value(0).toLongLong();
            found.email = query.value(1).toString();
            found.passwordHash = query.value(2).toString().toLatin1();
            found.level = query.value(3).toInt();
            found.cap = qint16(query.value(4).toInt());
            found.disabled = query.value(5).toBool();
            account = found;
        }
        return true;
    });
    return account;
}

int Storage::largestCap(qint16 fallback)
{
    const auto largest = [](int cap) {
        return cap > 0 ? cap : int(std::numeric_limits<qint16>::max());
    };
    int result = largest(fallback);
    attempt([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT MIN(cap), MAX(cap) FROM accounts")))
            return fail(QStringLiteral("reading the caps"), query.lastError());
        if (query.next() && !query.value(0).isNull())
            result = qMax(result, qMax(largest(query.value(0).toInt()), query.value(1).toInt()));
        return true;
    });
    return result;
}

Storage::Added Storage::addAccount(const QString &email, const QByteArray &passwordHash,
                                   qint32 level, qint16 cap, qint64 *id)
{
    Added result = Added::Failed;
    attempt([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        // Two instances may add the same address at once: the unique key decides.
        query.prepare(QStringLiteral(
            "INSERT INTO accounts (email, password_hash, level, cap, disabled, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (email) DO NOTHING"));
        query.addBindValue(accountKey(email));
        query.addBindValue(QString::fromLatin1(passwordHash));
        query.addBindValue(level);
        query.addBindValue(int(cap));
        query.addBindValue(false);
        query.addBindValue(QDateTime::currentDateTimeUtc());
        if (!query.exec())
            return fail(QStringLiteral("adding an account"), query.lastError());
        if (query.numRowsAffected() == 0) {
            result = Added::Taken;
            return true;
        }
        query.prepare(QStringLiteral("SELECT id FROM accounts WHERE email = ?"));
        query.addBindValue(accountKey(email));
        if (!query.exec() || !query.next())
            return fail(QStringLiteral("reading a new account"), query.lastError());
        if (id)
            *id = query.value(0).toLongLong();
        result = Added::Yes;
        return true;
    });
    return result;
}

bool Storage::setDisabled(const QString &email, bool disabled)
{
    bool changed = false;
    attempt([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("UPDATE accounts SET disabled = ? WHERE email = ?"));
        query.addBindValue(disabled);
        query.addBindValue(accountKey(email));
        if (!query.exec())
            return fail(QStringLiteral("changing an account"), query.lastError());
        changed = query.numRowsAffected() > 0;
        return true;
    });
    return changed;
}

bool Storage::addReport(const BannerReport &report)
{
    return attempt([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT INTO banner_reports "
                                     "(userid, src_lang, dest_lang, text, received_at) "
                                     "VALUES (?, ?, ?, ?, ?)"));
        query.addBindValue(report.userId);
        query.addBindValue(report.sourceLanguage);
        query.addBindValue(report.targetLanguage);
        query.addBindValue(report.text);
        query.addBindValue(report.received.toUTC());
        if (!query.exec())
            return fail(QStringLiteral("recording a banner report"), query.lastError());
        return true;
    });
}

std::optional<QList<BannerReport>> Storage::reports()
{
    QList<BannerReport> list;
    const bool ok = attempt([&](QSqlDatabase &db) {
        list.clear();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT userid, src_lang, dest_lang, text, received_at "
                                       "FROM banner_reports ORDER BY id")))
            return fail(QStringLiteral("reading banner reports"), query.lastError());
        while (query.next()) {
            list.append({query.value(0).toString(), query.value(1).toString(),
                         query.value(2).toString(), query.value(3).toString(),
                         query.value(4).toDateTime().toUTC()});
        }
        return true;
    });
    if (!ok)
        return std::nullopt;
    return list;
}
