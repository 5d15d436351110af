#include "server_name.h"

#include "pg_handle.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

namespace {

int schemeLength(const QString& name)
{
    for (const QLatin1String scheme : {QLatin1String("postgresql://"), QLatin1String("postgres://")})
        if (name.startsWith(scheme, Qt::CaseInsensitive))
            return int(scheme.size());
    return -1;
}

QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

}  // namespace

bool IsServerName(const QString& name)
{
    return schemeLength(name) > 0;
}

QString JobDatabaseDisplayName(const QString& name)
{
    return IsServerName(name) ? ServerNameWithoutPassword(name) : name;
}

QString ServerNameWithoutPassword(const QString& uri)
{
    const int start = schemeLength(uri);
    if (start < 0)
        return uri;
    int end = int(uri.size());
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('?')}) {
        const int at = int(uri.indexOf(c, start));
        if (at >= 0 && at < end)
            end = at;
    }
    QString authority = uri.mid(start, end - start);
    const int userEnd = int(authority.lastIndexOf(QLatin1Char('@')));
    if (userEnd >= 0) {
        const int colon = int(authority.indexOf(QLatin1Char(':')));
        if (colon >= 0 && colon < userEnd)
            authority.remove(colon, userEnd - colon);
    }
    QString rest = uri.mid(end);
    const int query = int(rest.indexOf(QLatin1Char('?')));
    if (query >= 0) {
        QStringList kept;
        const QStringList options = rest.mid(query + 1).split(QLatin1Char('&'));
        for (const QString& option : options) {
            const QString key = QUrl::fromPercentEncoding(option.section(QLatin1Char('='), 0, 0).toUtf8());
            if (key.trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) != 0)
                kept << option;
        }
        rest = rest.left(query);
        if (!kept.isEmpty())
            rest += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    }
    return uri.left(start) + authority + rest;
}

QString MakeServerUri(const QString& host, const QString& port, const QString& database,
                      const QString& user)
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
    }
    return fields;
}
