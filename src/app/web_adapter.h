#pragma once
// The program's web service (page builder and HTTP server) behind the start-up's service interface.

#include "shell/web_service.h"

#include <memory>

namespace fw {

// Needs MiscDB open (the page templates are its rows).
std::unique_ptr<IWebService> CreateWebService(const TWebServiceContext &context);

} // namespace fw
