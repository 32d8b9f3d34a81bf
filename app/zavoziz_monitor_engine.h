/*
 * Declares the TMonitorEngine implementation that owns one ZAvoziz and forwards the interface's
 * calls to it. Engine() gives direct access for settings the interface does not cover.
 */
#pragma once

#include "app/monitor_engine.h"

#include <memory>

class ZAvoziz;

// The messaging engine as the dispatch monitor uses it, with the monitor's design-time
// settings applied.
class TZAvozizMonitorEngine final : public TMonitorEngine {
public:
    TZAvozizMonitorEngine();
    ~TZAvozizMonitorEngine() override;

    // Dereferences the owned engine; the reference is valid only as long as this object lives.
    ZAvoziz& Engine() const { return *Inject1; }

    bool FormQrCodeShowing() const override;
    bool TestConnect() override;
    bool Auth(bool PRaise) override;
    void SetFormQrCodeType(TFormQrCodeType value) override;
    void FormQrCodeStart(bool PViewForm) override;
    void StartHiddenLogin() override;
    bool CanStartLogin() const override;
    void NewCheckIsValidNumber(const QString& PNumberPhone) override;
    void Send(const QString& PNumberPhone, const QString& PMessage, const QString& PEtapa) override;
    void CheckSentMessage(const QString& PNumberPhone, const QString& PMessage, qint64 PSince) override;
    void deleteConversation(const QString& PNumberPhone) override;
    bool ShutDown(bool PWarning) override;
    bool ConfigureNetWork() override;

private:
    void RaiseLoginLost();

    // Set in the constructor and never reset here, so the methods use it without a null check.
    std::unique_ptr<ZAvoziz> Inject1;
};
