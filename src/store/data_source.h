#pragma once
// Which data a workstation works on. The working folder keeps its data locally (the
// encrypted database of the folder) unless the workstation settings name a database server:
//
//   [Data]  Host=        the server (name, address, or the folder of its Unix socket)
//           Port=        its port (empty: 5432)
//           Database=    the database that holds the branch's data
//           User=        the role the workstation logs in as
//           Password=    that role's password: a secret of the workstation, like the owner
//                        password, never kept in the working folder
//           SslMode=     verify-full unless a weaker mode is named here
//           SslRootCert= the CA file that signs the server's certificate
//           FrameIdleSeconds=   how long the server keeps a frame of this station that lies idle
//                               (the station gone silent inside it) before it ends it and lets
//                               the next station's frame go on; 30 when not set
//           LinkTimeoutSeconds= how long either end keeps a connection whose other end went
//                               silent (TCP's user timeout and keep-alives); 30 when not set
//
// The server's data is not encrypted by the store; its protection at rest is the server's.

#include <optional>
#include <string>

#include "platform/workstation_settings.h"
#include "store/postgres_backend.h"

namespace tova::store {

// The server the settings name; nothing when they name none (the data is local). A server
// named without its database or user is reported through `problem`.
std::optional<ServerLogin> serverLogin(const WorkstationSettings& settings, std::string& problem);

// Keeps the server's login in the settings (the password as a secret).
ProfileStatus setServerLogin(WorkstationSettings& settings, const ServerLogin& login);

}  // namespace tova::store
