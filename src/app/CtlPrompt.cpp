/*
 * Answers a database question without a person. The base terminal prompt's preselected answer is
 * taken, unless --yes was set; then the affirmative button of the question's button set is taken
 * instead. A question that removes data gets the preselected answer whatever --yes says. Each path
 * except a lone OK reports through CtlErr which answer was taken and how to get the other.
 */
#include "app/CtlPrompt.h"

#include "app/CtlCommand.h"

namespace {
// OK/Cancel gives Ok, Retry/Cancel gives Retry, and any other button set gives Yes.
W32Answer Affirmative(W32Buttons buttons) {
    switch (buttons) {
    case W32Buttons::OkCancel:
        return W32Answer::Ok;
    case W32Buttons::RetryCancel:
        return W32Answer::Retry;
    default:
        return W32Answer::Yes;
    }
}

QString Name(W32Answer answer) {
    switch (answer) {
    case W32Answer::Ok:
        return QStringLiteral("OK");
    case W32Answer::Cancel:
        return QStringLiteral("Cancel");
    case W32Answer::Yes:
        return QStringLiteral("Yes");
    case W32Answer::No:
        return QStringLiteral("No");
    case W32Answer::Retry:
        return QStringLiteral("Retry");
    }
    return {};
}
} // namespace

W32Answer CCtlPrompt::Ask(const W32PromptRequest& request) {
    const W32Answer preselected = CW32TerminalPrompt::Ask(request);
    // A lone OK button leaves nothing to choose, so nothing is printed.
    if (request.buttons == W32Buttons::Ok) return preselected;
    const W32Answer yes = Affirmative(request.buttons);
    if (request.removesData) {
        CtlErr(QStringLiteral("pq47ctl: answered %1; nothing was changed. --yes never answers a "
                              "question that removes data.")
                   .arg(Name(preselected)));
        return preselected;
    }
    if (m_bYes) {
        CtlErr(QStringLiteral("pq47ctl: answered %1 (--yes)").arg(Name(yes)));
        return yes;
    }
    CtlErr(QStringLiteral("pq47ctl: answered %1; nothing was changed. To answer %2, run the "
                          "command again with --yes.")
               .arg(Name(preselected), Name(yes)));
    return preselected;
}
