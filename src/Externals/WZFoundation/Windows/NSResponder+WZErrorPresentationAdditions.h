#pragma once

#include <functional>

namespace Platform {
class Error;
class Responder;
class Window;
} // namespace Platform

/*!
    Presents an error as a sheet on a window, or application-modally without one, and tells an
    optional completion whether recovery succeeded.

    The presenter shows the error's description as the message, its recovery suggestion as the
    informative text and one button per recovery option, in order (an error without options
    shows one "OK" button). Choosing option i calls the error's recovery attempter with i; its
    answer is didRecover. Without an attempter, or for the OK button, didRecover is false.

    Without a window the completion runs at once with the answer; with a window it runs once the
    sheet has gone. \a receiver is the responder that presents (it may be null); it takes no
    part in the presentation. Main thread only.
*/
namespace WZErrorPresentationAdditions {

void presentError(Platform::Responder *receiver, const Platform::Error &error,
                  Platform::Window *window);
void presentError(Platform::Responder *receiver, const Platform::Error &error,
                  Platform::Window *window, std::function<void(bool didRecover)> completion);

// The application's presentation, where every presentation above ends: the program installs
// one that counts the error and may show it elsewhere. Without one the kit's alert shows.
using ApplicationPresenter = std::function<void(
    const Platform::Error &error, Platform::Window *window, std::function<void(bool)> completion)>;
void setApplicationPresenter(ApplicationPresenter presenter);
// The kit's alert or sheet itself, as described above, whatever presenter is installed.
void presentErrorWithAlert(const Platform::Error &error, Platform::Window *window,
                           std::function<void(bool didRecover)> completion);

} // namespace WZErrorPresentationAdditions
