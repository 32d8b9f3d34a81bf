#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The local record of sends that may have left: an entry is opened (and on disk) before a
// send is posted and closed by the service's confirmation or the notice's final status. An
// entry still open after a crash means "maybe sent": the page is asked before any resend.
// One SQLite file in the data folder, written with synchronous=FULL so that a committed entry
// survives a kill at any point. A damaged file is set aside, never fatal; since its entries
// are unknown, every notice not in the new journal counts as maybe sent until it is looked for.
class TDispatchJournal final {
public:
    struct Entry {
        QString erp; // which ERP database ("host:port/database")
        int empresa = 0;
        int codigo = 0;
        QString number; // the chat the notice was sent to
        QString textHash;
        qint64 time = 0; // unix seconds, taken before the send was posted
    };

    explicit TDispatchJournal(QString fileName);
    ~TDispatchJournal();
    TDispatchJournal(const TDispatchJournal&) = delete;
    TDispatchJournal& operator=(const TDispatchJournal&) = delete;

    // Opens (or creates) the file. A damaged file is renamed aside with a log line and a new
    // one started; false when no journal can be written (then nothing may be sent).
    bool Open();
    bool IsOpen() const;
    QString FileName() const { return m_fileName; }

    // Opens the notice's entry (an older open one of the same notice is replaced); false when
    // it could not be written, and then nothing may be sent.
    bool Begin(const Entry& entry);
    // Closes the notice's open entry with its outcome ("F", "C", ...) and the service's id.
    bool Close(const QString& erp, int empresa, int codigo, const QString& outcome,
               const QString& messageId = QString());
    std::optional<Entry> OpenEntry(const QString& erp, int empresa, int codigo) const;
    int OpenCount() const;
    // Since when (unix seconds) the notice may have gone out without its confirmation: its
    // open entry's time; after a damaged journal was set aside, `queuedSince` (the earliest a
    // send of it could have been posted) for a notice the new journal has not seen; else none.
    std::optional<qint64> MaybeSentSince(const QString& erp, int empresa, int codigo,
                                         qint64 queuedSince) const;
    // The first of these messages (ids the service gave) that no closed entry holds as its
    // notice's message: the same text sent for an earlier notice is not this notice's. An
    // unreadable journal gives the first, and a message without an id is never taken as
    // another's, so that nothing is sent twice.
    std::optional<QString> Unclaimed(const QStringList& messageIds) const;
    // A chat holding a maybe-sent message must be kept until that message was looked for.
    bool HasOpenEntryFor(const QString& number) const;

    static QString TextHash(const QString& text);

private:
    enum class TState { Usable, Damaged, Unavailable };
    bool OpenFile(const QString& fileName);
    void CloseFile();
    TState Prepare();
    bool Replace();
    std::optional<qint64> SetAsideAt() const;

    QString m_fileName;
    QString m_connectionName;
};
