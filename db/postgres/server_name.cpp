/*
 * Recognises, checks, builds, takes apart and masks the connection URIs that name job databases on
 * a server. Reading is left to libpq's PQconninfoParse, and the functions here work on the options
 * it gives back. A URI is shown only after ServerUriProblem has found nothing against it, and is
 * then written anew from those options. MakeServerUri and SplitServerUri are counterparts: one
 * encodes plain fields into a URI, the other gives the decoded fields back.
 * HidePasswordsInArguments works on the raw argument bytes instead, since it must change them in
 * place.
 */
#include "server_name.h"

#include "pg_handle.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <cstring>
#include <utility>

#include <strings.h>
#include <vector>

namespace {

int schemeLength(const QString& name)
{
    for (const QLatin1String scheme : {QLatin1String("postgresql://"), QLatin1String("postgres://")})
        if (name.startsWith(scheme, Qt::CaseInsensitive))
            return int(scheme.size());
    return -1;
}

// Escapes everything but letters, digits and - . _ ~, so that a value cannot be taken for a
// separator of the URI: a@b becomes a%40b. The result is plain ASCII, which is why fromLatin1
// loses nothing.
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

}  // namespace

bool IsServerName(const QString& name)
{
    return schemeLength(name) > 0;
}

namespace {

// The part of a URI before its path or options: user, password, hosts.
QString authorityOf(const QString& uri, int start, int& end)
{
    end = int(uri.size());
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('?')}) {
        const int at = int(uri.indexOf(c, start));
        if (at >= 0 && at < end)
            end = at;
    }
    return uri.mid(start, end - start);
}

bool allDigits(const QString& text)
{
    // libpq takes a list of ports, one for each host, and an empty entry stands for the default
    // port; so "5432,,5433" passes.
    for (const QString& part : text.split(QLatin1Char(','))) {
        if (part.isEmpty())
            continue;
        for (const QChar c : part)
            if (!c.isDigit())
                return false;
    }
    return true;
}

// The options libpq reads from a URI that it can read, by keyword.
std::vector<std::pair<QByteArray, QString>> parsedOptions(const QString& uri)
{
    std::vector<std::pair<QByteArray, QString>> options;
    const QByteArray bytes = uri.toUtf8();
    PgConninfoHandle parsed(PQconninfoParse(bytes.constData(), nullptr));
    if (!parsed)
        return options;
    // The array ends at an entry whose keyword is null. An option that the URI does not set has a
    // null value and is left out.
    for (const PQconninfoOption* o = parsed.get(); o->keyword; ++o)
        if (o->val)
            options.emplace_back(QByteArray(o->keyword), QString::fromUtf8(o->val));
    return options;
}

}  // namespace

QString ServerUriProblem(const QString& uri)
{
    const int start = schemeLength(uri);
    if (start < 0)
        return QStringLiteral("It is not a postgresql:// address.");
    const QString hint =
        QStringLiteral(" Write it as postgresql://USER@SERVER:PORT/DATABASE; an @, /, ?, : or % in "
                       "the user name or password is written %40, %2F, %3F, %3A or %25, or "
                       "better, the password is left out of it (see ~/.pgpass).");
    int end = 0;
    const QString authority = authorityOf(uri, start, end);
    // A character of the password written as it is moves the rest of the
    // password elsewhere in the address: libpq would then quote it back.
    if (authority.count(QLatin1Char('@')) > 1 || uri.indexOf(QLatin1Char('@'), end) >= 0)
        return QStringLiteral("Its address could not be read: it holds an @ that is not the one "
                              "after the user name.")
               + hint;
    const QByteArray bytes = uri.toUtf8();
    char* error = nullptr;
    PgConninfoHandle parsed(PQconninfoParse(bytes.constData(), &error));
    if (!parsed) {
        // libpq's own words quote the part it could not read; they are not
        // passed on.
        const QByteArray why = error ? QByteArray(error) : QByteArray();
        // The message belongs to the caller and is freed once copied. It stays null when libpq ran
        // out of memory, which PQfreemem accepts. The copy is only searched for known words; a
        // message in other words gets the general sentence.
        PQfreemem(error);
        if (why.contains("percent"))
            return QStringLiteral("Its address could not be read: a % in it is not followed by two "
                                  "hexadecimal digits.")
                   + hint;
        if (why.contains("query parameter") || why.contains("invalid connection option"))
            return QStringLiteral("Its address could not be read: an option after the ? is not one "
                                  "that libpq knows, or lacks its = (the password option is "
                                  "password=).")
                   + hint;
        return QStringLiteral("Its address could not be read.") + hint;
    }
    for (const PQconninfoOption* o = parsed.get(); o->keyword; ++o)
        if (o->val && QByteArray(o->keyword) == "port" && !allDigits(QString::fromUtf8(o->val)))
            return QStringLiteral("Its address could not be read: what stands as the port is not a "
                                  "number.")
                   + hint;
    return {};
}

QString ServerNameWithoutPassword(const QString& uri)
{
    const int start = schemeLength(uri);
    if (start < 0)
        return uri;
    // Never the text as written: the name is put together again from what
    // libpq reads in it, without the password. One that cannot be read is
    // not shown at all.
    if (!ServerUriProblem(uri).isEmpty())
        return uri.left(start) + QStringLiteral("(an address that could not be read)");
    QString user, host, port, database;
    QStringList options;
    for (const auto& [key, value] : parsedOptions(uri)) {
        if (key == "password")
            continue;
        if (key == "user")
            user = value;
        else if (key == "host")
            host = value;
        else if (key == "port")
            port = value;
        else if (key == "dbname")
            database = value;
        else
            options << QString::fromLatin1(key) + QLatin1Char('=') + encoded(value);
    }
    QString name = uri.left(start);
    if (!user.isEmpty())
        name += encoded(user) + QLatin1Char('@');
    // Splitting an empty text gives one empty entry, so a URI without a host still passes once
    // through the loop below and adds nothing.
    const QStringList hosts = host.split(QLatin1Char(','));
    const QStringList ports = port.split(QLatin1Char(','));
    const bool socket = host.startsWith(QLatin1Char('/'));
    // A socket folder starts with a slash, and a list of ports that does not match the hosts
    // cannot be written host by host. Both go into the options instead: hosts a,b with the single
    // port 5433 give /?host=a%2Cb&port=5433.
    if (socket || (!port.isEmpty() && ports.size() != hosts.size())) {
        if (!host.isEmpty())
            options.prepend(QStringLiteral("host=") + encoded(host));
        if (!port.isEmpty())
            options.insert(host.isEmpty() ? 0 : 1, QStringLiteral("port=") + encoded(port));
    } else {
        QStringList parts;
        for (qsizetype i = 0; i < hosts.size(); ++i) {
            const QString& h = hosts[i];
            // An IPv6 address needs its brackets, or its colons would read as the start of a port.
            QString part = h.contains(QLatin1Char(':')) ? QLatin1Char('[') + h + QLatin1Char(']') : encoded(h);
            // The index is within range: this branch is reached only when no port is set or there
            // are as many ports as hosts.
            if (!port.isEmpty() && !ports[i].isEmpty())
                part += QLatin1Char(':') + ports[i];
            parts << part;
        }
        name += parts.join(QLatin1Char(','));
    }
    // The slash is written for options alone too, giving /?sslmode=require when no database is
    // named.
    if (!database.isEmpty() || !options.isEmpty())
        name += QLatin1Char('/') + encoded(database);
    if (!options.isEmpty())
        name += QLatin1Char('?') + options.join(QLatin1Char('&'));
    return name;
}

QString MakeServerUri(const QString& host, const QString& port, const QString& database,
                      const QString& user, const QString& extra)
{
    QString uri = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        uri += encoded(user) + QLatin1Char('@');
    QStringList options;
    const QString h = host.trimmed();
    if (h.startsWith(QLatin1Char('/')))
        options << QStringLiteral("host=") + encoded(h);  // a socket folder
    else if (h.contains(QLatin1Char(':')))
        uri += QLatin1Char('[') + h + QLatin1Char(']');  // an IPv6 address
    else
        uri += encoded(h);
    const QString p = port.trimmed();
    if (!p.isEmpty()) {
        if (h.isEmpty() || h.startsWith(QLatin1Char('/')))
            options << QStringLiteral("port=") + encoded(p);
        else
            uri += QLatin1Char(':') + encoded(p);
    }
    for (const QString& pair : extra.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first = divides key from value, so a value may hold further ones.
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString key = (equals < 0 ? pair : pair.left(equals)).trimmed();
        if (key.isEmpty() || key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            continue;
        // A key without its = stays as it is: libpq then refuses the address
        // and says the option is not one it knows.
        options << (equals < 0 ? encoded(key)
                               : encoded(key) + QLatin1Char('=') + encoded(pair.mid(equals + 1).trimmed()));
    }
    if (!database.isEmpty())
        uri += QLatin1Char('/') + encoded(database);
    if (!options.isEmpty())
        uri += (database.isEmpty() ? QStringLiteral("/?") : QStringLiteral("?"))
               + options.join(QLatin1Char('&'));
    return uri;
}

ServerFields SplitServerUri(const QString& uri)
{
    ServerFields fields;
    QStringList others;
    // A file path and a URI that cannot be read both give fields that are all empty;
    // ServerUriProblem tells the reason.
    if (!IsServerName(uri))
        return fields;
    const QByteArray bytes = uri.toUtf8();
    PgConninfoHandle options(PQconninfoParse(bytes.constData(), nullptr));
    if (!options)
        return fields;
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString value = QString::fromUtf8(o->val);
        const QByteArray key(o->keyword);
        if (key == "host")
            fields.host = value;
        else if (key == "port")
            fields.port = value;
        else if (key == "dbname")
            fields.database = value;
        else if (key == "user")
            fields.user = value;
        else if (key != "password")
            others << QString::fromLatin1(key) + QLatin1Char('=') + value;
    }
    // The values are joined decoded, as MakeServerUri expects them; encoding them here would
    // encode them twice on the way back.
    fields.options = others.join(QLatin1Char('&'));
    return fields;
}

bool HidePasswordsInArguments(int argc, char** argv)
{
    bool hidden = false;
    // Overwrites in place and keeps the length, so the argument's closing zero stays where it was.
    // An empty range changes nothing and does not count as a password hidden.
    const auto blank = [&](char* from, char* to) {
        for (char* p = from; p < to; ++p)
            *p = '*';
        hidden = hidden || to > from;
    };
    for (int i = 1; i < argc; ++i) {
        char* argument = argv[i];
        if (!argument || !IsServerName(QString::fromLocal8Bit(argument)))
            continue;
        // IsServerName has found the scheme, so strstr cannot give null here.
        char* rest = std::strstr(argument, "://") + 3;
        // The user's password runs from the first colon to the last @: an @
        // or a / written into it unencoded moves that @ further on.
        if (char* at = std::strrchr(rest, '@')) {
            // The search stops before the last @, so the colon of a port is not taken for the
            // password's: ann:p@w@db1:5433 becomes ann:***@db1:5433.
            if (char* colon = static_cast<char*>(std::memchr(rest, ':', size_t(at - rest))))
                blank(colon + 1, at);
        }
        // Runs after the user part is masked, so a ? inside that password is already a * and does
        // not start the options too early.
        for (char* option = std::strchr(rest, '?'); option; option = std::strchr(option + 1, '&')) {
            char* value = option + 1;
            // The 9 is the length of "password=". Masking stops at the next & or at the end:
            // ?password=abc&sslmode=require becomes ?password=***&sslmode=require.
            if (strncasecmp(value, "password=", 9) == 0)
                blank(value + 9, value + std::strcspn(value, "&"));
        }
    }
    return hidden;
}

QString PasswordOnCommandLineWarning()
{
    return QStringLiteral("A password written on the command line can be read by the other users "
                          "of this computer (ps shows it) while the program starts. Keep it in "
                          "~/.pgpass or PGPASSWORD instead, or leave it out to be asked for it.");
}
