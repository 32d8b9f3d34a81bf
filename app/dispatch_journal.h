#pragma once

#include <QString>

#include <optional>

// The local record of sends that may have left: an entry is opened (and on disk) before a
// send is posted and closed by the service's confirmation or the notice's final status. An
// entry still open after a crash means "maybe sent": the page is asked before any resend.
// One SQLite file in the data folder, written with synchronous=FULL so that a committed entry
// survives a kill at any point; a file that cannot be read is set aside, never fatal.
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

    // Opens (or creates) the file. A file that is not a readable journal is renamed aside
    // with a log line and a new one started; false only when no journal can be written at all.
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

    static QString TextHash(const QString& text);

private:
    bool OpenFile();
    bool Prepare();
    void SetAside();

    QString m_fileName;
    QString m_connectionName;
};
