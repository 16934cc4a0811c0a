#pragma once

#include "search/EngineDialog.h"

namespace velmora::search {

// The Google search dialog. It keeps the last query read and the last address built.
class Form2 final : public CompilingEngineDialog {
    Q_OBJECT
public:
    Form2();

    void load() override;
    // Forgets the held query.
    void varClean();

    QString lastQuery() const { return lastQuery_; }
    QString lastAddress() const { return lastAddress_; }

protected:
    void compiled(const QString& query, const QString& address) override;

private:
    QString lastQuery_;
    QString lastAddress_;
};

} // namespace velmora::search
