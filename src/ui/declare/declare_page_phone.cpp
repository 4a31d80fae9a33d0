// The tax-bureau phone dialog of the declaration screen.

#include "ui/declare/declare_page.h"

#include "api/declare_api.h"
#include "ui/declare/xphone_bind_dialog.h"
#include "widgets/screen_shown.h"

#include <QPointer>

QCoro::Task<> DeclarePage::openBindXphoneDialog(CompanyItem company)
{
    QPointer<DeclarePage> self(this);
    DeclareApi &api = _declareApi;
    // The bar behind the dialog follows every status the dialog receives; an unchanged one (most
    // polls) leaves the screen as it is.
    auto follow = [self](const DeclareXphoneStatus &status) {
        if (!screenStillShown(self) || self->_phone == status)
            return;
        self->_phone = status;
        self->redraw();
    };
    auto showing = showXphoneBindDialog(this, company.taxId, api, _clock, _phone, follow);
    co_await showing;
    if (!screenStillShown(self))
        co_return;
    try {
        auto fetching = api.getXphone(company.taxId);
        const DeclareXphoneStatus status = co_await fetching;
        if (screenStillShown(self)) {
            _phone = status;
            redraw();
        }
    } catch (...) {
        // The last status the dialog reported stays.
    }
}
