#pragma once
#include <stdexcept>
#include <string>

// A request to the live device that cannot be done, with the HTTP status that
// says why (400 bad input, 404 nothing of that name, 409 not now, 503 a host
// did not answer) and a message for the user.
struct ApiError : std::runtime_error {
    ApiError(int status, const std::string& message) : std::runtime_error(message), status(status) {}
    int status;
};
