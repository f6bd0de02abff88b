#pragma once
// The general error handler. Qt's event loop must never see an exception: every place where Qt
// calls into module code (an action, a button, a hook of a control) runs that code in Guard(),
// which hands whatever was thrown to HandleException(). The installed handler shows the message;
// the default one is an error box through the dialog seam, with a database error's driver text
// and statement under its details button (never as the message).
//
//     GuardedConnect(button, &QPushButton::clicked, this, &TRoomForm::SaveClick);
//     grid->OnDblClick = Guarded([this] { OpenRoom(); });
//
// Every failure is logged (MLog.h): a database error as its message, the driver's text with its
// quoted values elided and the statement's name; the statement itself, which may carry a
// guest's data, never. A refused value is logged without the quoted text it names.

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

using TGeneralErrorHandler = std::function<void(const QString &message)>;

// Installs the handler every guarded failure goes to; an empty one restores the error box.
void SetGeneralErrorHandler(TGeneralErrorHandler handler);

// The text to show for a caught exception: EMError::message(), what() of any other
// std::exception, a fixed text for anything else.
QString ExceptionMessage(std::exception_ptr error);

// What stays under the error box's details button: a database error's driver text and
// statement; empty for anything else.
QString ExceptionDetails(std::exception_ptr error);

// The log line of a failure: what a clerk is shown, with no typed value and no statement text.
QString ExceptionLogText(std::exception_ptr error);

// Logs the failure and passes it to the installed handler; an EAbort (the clerk said no) is
// no failure: neither logged nor passed on. Never throws, whatever the handler does.
void HandleException(std::exception_ptr error) noexcept;

// Runs f; anything it throws goes to HandleException.
template <class F>
void Guard(F &&f) noexcept
{
    try {
        std::forward<F>(f)();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// For code that runs where no dialog may open (painting, a focus change): the failure is
// reported from the event loop shortly after, once however often the code fails meanwhile.
void HandleExceptionLater(std::exception_ptr error) noexcept;

template <class F>
void GuardDeferred(F &&f) noexcept
{
    try {
        std::forward<F>(f)();
    } catch (...) {
        HandleExceptionLater(std::current_exception());
    }
}

namespace guard_detail {

template <class F, class Tuple, std::size_t... I>
constexpr bool invocableWith(std::index_sequence<I...>)
{
    return std::is_invocable_v<F &, std::tuple_element_t<I, Tuple>...>;
}

// Calls f with the longest leading part of args it accepts, as Qt does for a slot that
// takes fewer arguments than its signal.
template <std::size_t N, class F, class Tuple>
void invokeLeading(F &f, Tuple &args)
{
    if constexpr (invocableWith<F, Tuple>(std::make_index_sequence<N>{})) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            std::invoke(f, std::get<I>(args)...);
        }(std::make_index_sequence<N>{});
    } else if constexpr (N == 0) {
        static_assert(N != 0, "the callable accepts no leading part of the signal's arguments");
    } else {
        invokeLeading<N - 1>(f, args);
    }
}

} // namespace guard_detail

// A callable that runs f guarded, passing on the arguments f accepts.
template <class F>
auto Guarded(F &&f)
{
    return [fn = std::decay_t<F>(std::forward<F>(f))](auto &&...args) mutable {
        Guard([&] {
            auto all = std::forward_as_tuple(args...);
            guard_detail::invokeLeading<sizeof...(args)>(fn, all);
        });
    };
}

// QObject::connect with the slot run guarded. The slot is a callable or a member function of
// context; like Qt, it may take fewer arguments than the signal has.
template <class Sender, class Signal, class Context, class F>
QMetaObject::Connection GuardedConnect(const Sender *sender, Signal signal, Context *context, F &&slot,
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    using Fn = std::decay_t<F>;
    return QObject::connect(
        sender, signal, context,
        [context, fn = Fn(std::forward<F>(slot))](auto &&...args) mutable {
            Guard([&] {
                if constexpr (std::is_member_function_pointer_v<Fn>) {
                    auto all = std::forward_as_tuple(context, args...);
                    guard_detail::invokeLeading<sizeof...(args) + 1>(fn, all);
                } else {
                    auto all = std::forward_as_tuple(args...);
                    guard_detail::invokeLeading<sizeof...(args)>(fn, all);
                }
            });
        },
        type);
}
