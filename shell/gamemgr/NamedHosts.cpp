/*
 * Gathers host names from the info block, the caller's list and three build parameters, cutting
 * hosts out of links with HostOfUrl, and hands them one by one to the internet layer.
 */
#include "shell/gamemgr/NamedHosts.h"

#include <strings.h>

#include "platform/inet/wininet.h"
#include "shell/gamemgr/BuildParams.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

std::string HostOfUrl(const std::string& sUrl) {
  size_t start;
  if (strncasecmp(sUrl.c_str(), "http://", 7) == 0)
    start = 7;
  else if (strncasecmp(sUrl.c_str(), "https://", 8) == 0)
    start = 8;
  else
    return "";
  // With the http prefix, host abc and port :80, start is 7 and end is 10, so the three characters
  // "abc" come back.
  size_t end = sUrl.find_first_of(":/?#@", start);
  if (end != std::string::npos && sUrl[end] == '@') return "";  // user names are not hosts
  return sUrl.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::string> GetNamedHosts(const CQorInfo& info, const BuildParams& p,
                                       const std::vector<std::string>& extra) {
  std::vector<std::string> hosts;
  // Dropping empty strings here also drops links that HostOfUrl could not use. Duplicates stay in
  // the list.
  auto add = [&](const std::string& s) {
    if (!s.empty()) hosts.push_back(s);
  };
  if (const CQorInfoBlock* servers = info.FindBlock("servers"))
    for (size_t i = 0; i < servers->GetEntryCount(); ++i) add(servers->GetEntry(i)->GetValue());
  for (const std::string& s : extra) add(s);
  add(p.sEmailServer);
  add(HostOfUrl(p.sMoreGamesUrl));
  add(HostOfUrl(p.sSurveyLink));
  return hosts;
}

void AllowNamedHosts(const CQorInfo& info, const BuildParams& p, const std::vector<std::string>& extra) {
  for (const std::string& h : GetNamedHosts(info, p, extra)) qwin::InetAllowHost(h);
}
