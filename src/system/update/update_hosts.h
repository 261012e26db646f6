#pragma once
// Where the program finds its maker: the web site host (help, support and
// download pages) and the update host, each host[:port], built in and
// overridable by the environment variables LUMORA_SITE_HOST and
// LUMORA_UPDATE_HOST (for tests, and for those who mirror the site).

#include <optional>
#include <string>
#include <string_view>

// `value` when it is a host[:port]: a name or address of letters, digits,
// "-", "." and "_" (or an IPv6 address in brackets), and an optional port
// 1 ... 65535; nullopt otherwise (empty, blanks, a path, user information ...).
std::optional<std::string> ValidHost(std::string_view value);

// The override when it is set and valid, else the built-in host.
std::string ChooseHost(const char* override, std::string_view builtIn);

std::string SiteHost();
std::string UpdateHost();
// The agent name the update requests carry.
std::string AgentName();

// "http://" + host + "/redirect/" + topic + "/1/".
std::string SitePageUrl(std::string_view host, std::string_view topic);
