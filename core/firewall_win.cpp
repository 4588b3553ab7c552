#include "core/firewall_win.h"

#include <oleauto.h>

#include "core/bstr_win.h"
#include "core/crash_guard.h"

namespace tessarin {

namespace {

// {304CE942-6E39-40D8-943A-B913C40C9CD4}
constexpr CLSID kFirewallManager = {
    0x304ce942, 0x6e39, 0x40d8, {0x94, 0x3a, 0xb9, 0x13, 0xc4, 0x0c, 0x9c, 0xd4}};

// {0CA545C6-37AD-4A6C-BF92-9F7610067EF5}
constexpr CLSID kFirewallOpenPort = {
    0x0ca545c6, 0x37ad, 0x4a6c, {0xbf, 0x92, 0x9f, 0x76, 0x10, 0x06, 0x7e, 0xf5}};
// {EC9846B3-2762-4A6B-A214-6ACB603462D2}
constexpr CLSID kFirewallAuthorizedApplication = {
    0xec9846b3, 0x2762, 0x4a6b, {0xa2, 0x14, 0x6a, 0xcb, 0x60, 0x34, 0x62, 0xd2}};

}  // namespace

int32_t FirewallSession::connect() {
    release();
    ComPtr<INetFwMgr> manager;
    if (FAILED(CoCreateInstance(kFirewallManager, nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(INetFwMgr), manager.outVoid())) ||
        !manager) {
        return kFirewallNoManager;
    }
    ComPtr<INetFwPolicy> policy;
    if (FAILED(manager->get_LocalPolicy(policy.out())) || !policy) return kFirewallNoPolicy;
    if (FAILED(policy->get_CurrentProfile(profile_.out())) || !profile_) {
        profile_.reset();
        return kFirewallNoProfile;
    }
    return 0;
}

int32_t FirewallSession::openPort(int32_t port, int32_t protocol, const String& name) {
    if (!profile_) return kFirewallNotConnected;
    ComPtr<INetFwOpenPorts> ports;
    if (FAILED(profile_->get_GloballyOpenPorts(ports.out())) || !ports) return kFirewallNoPorts;
    ComPtr<INetFwOpenPort> open;
    if (FAILED(CoCreateInstance(kFirewallOpenPort, nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(INetFwOpenPort), open.outVoid())) ||
        !open) {
        return kFirewallNoPortObject;
    }
    if (FAILED(open->put_Port(port))) return kFirewallPortNotSet;
    if (FAILED(open->put_Protocol(static_cast<NET_FW_IP_PROTOCOL>(protocol)))) {
        return kFirewallProtocolNotSet;
    }
    Bstr text(name);
    if (!text || FAILED(open->put_Name(text.get()))) return kFirewallNameNotSet;
    return SUCCEEDED(ports->Add(open.get())) ? 0 : kFirewallNotAdded;
}

bool FirewallSession::portOpen(int32_t port, int32_t protocol) {
    if (!profile_) return false;
    ComPtr<INetFwOpenPorts> ports;
    if (FAILED(profile_->get_GloballyOpenPorts(ports.out())) || !ports) return false;
    // Wine answers Item with a new object for any port: an empty collection holds nothing,
    // whatever Item says.
    LONG count = 0;
    if (SUCCEEDED(ports->get_Count(&count)) && count == 0) return false;
    ComPtr<INetFwOpenPort> open;
    return SUCCEEDED(ports->Item(port, static_cast<NET_FW_IP_PROTOCOL>(protocol), open.out())) &&
           open;
}

int32_t FirewallSession::authorizeProgram(const String& path, const String& name) {
    if (!profile_) return kFirewallNotConnected;
    if (path.empty() || name.empty()) return kFirewallNoProgram;
    ComPtr<INetFwAuthorizedApplications> applications;
    if (FAILED(profile_->get_AuthorizedApplications(applications.out())) || !applications) {
        return kFirewallNoApplications;
    }
    ComPtr<INetFwAuthorizedApplication> application;
    if (FAILED(CoCreateInstance(kFirewallAuthorizedApplication, nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(INetFwAuthorizedApplication), application.outVoid())) ||
        !application) {
        return kFirewallNoApplicationObject;
    }
    Bstr image(path);
    if (!image || FAILED(application->put_ProcessImageFileName(image.get()))) {
        return kFirewallProgramNotSet;
    }
    Bstr text(name);
    if (!text || FAILED(application->put_Name(text.get()))) return kFirewallNameNotSet;
    return SUCCEEDED(applications->Add(application.get())) ? 0 : kFirewallNotAdded;
}

bool FirewallSession::programAuthorized(const String& path) {
    if (!profile_ || path.empty()) return false;
    ComPtr<INetFwAuthorizedApplications> applications;
    if (FAILED(profile_->get_AuthorizedApplications(applications.out())) || !applications) {
        return false;
    }
    LONG count = 0;
    if (SUCCEEDED(applications->get_Count(&count)) && count == 0) return false;
    Bstr image(path);
    if (!image) return false;
    ComPtr<INetFwAuthorizedApplication> application;
    if (FAILED(applications->Item(image.get(), application.out())) || !application) return false;
    // Wine's Item also answers with a new, empty object: a held program has its path.
    BSTR held = nullptr;
    if (FAILED(application->get_ProcessImageFileName(&held))) return false;
    bool named = held != nullptr && SysStringLen(held) != 0;
    SysFreeString(held);
    return named;
}

int32_t FirewallSession::removePort(int32_t port, int32_t protocol) {
    if (!profile_) return kFirewallNotConnected;
    ComPtr<INetFwOpenPorts> ports;
    if (FAILED(profile_->get_GloballyOpenPorts(ports.out())) || !ports) return kFirewallNoPorts;
    HRESULT result = ports->Remove(port, static_cast<NET_FW_IP_PROTOCOL>(protocol));
    return SUCCEEDED(result) ? 0 : kFirewallNotRemoved;
}

int32_t FirewallSession::removeProgram(const String& path) {
    if (!profile_) return kFirewallNotConnected;
    if (path.empty()) return kFirewallNoProgram;
    ComPtr<INetFwAuthorizedApplications> applications;
    if (FAILED(profile_->get_AuthorizedApplications(applications.out())) || !applications) {
        return kFirewallNoApplications;
    }
    Bstr name(path);
    if (!name) return kFirewallNotRemoved;
    return SUCCEEDED(applications->Remove(name.get())) ? 0 : kFirewallNotRemoved;
}

namespace {

// body(session) under the crash guard; kFirewallCrashed when it crashed.
template <typename Body>
int32_t guarded(FirewallSession& session, const Body& body) {
    struct Call {
        FirewallSession* session;
        const Body* body;
        int32_t result = kFirewallCrashed;
    } call{&session, &body};
    runGuarded(
        [](void* context) {
            auto* c = static_cast<Call*>(context);
            c->result = (*c->body)(*c->session);
        },
        &call);
    return call.result;
}

}  // namespace

int32_t GuardedFirewallSession::connect() {
    return guarded(session_, [](FirewallSession& s) { return s.connect(); });
}

int32_t GuardedFirewallSession::openPort(int32_t port, int32_t protocol, const String& name) {
    return guarded(session_, [&](FirewallSession& s) { return s.openPort(port, protocol, name); });
}

bool GuardedFirewallSession::portOpen(int32_t port, int32_t protocol) {
    return guarded(session_,
                   [&](FirewallSession& s) { return s.portOpen(port, protocol) ? 1 : 0; }) == 1;
}

int32_t GuardedFirewallSession::authorizeProgram(const String& path, const String& name) {
    return guarded(session_, [&](FirewallSession& s) { return s.authorizeProgram(path, name); });
}

bool GuardedFirewallSession::programAuthorized(const String& path) {
    return guarded(session_,
                   [&](FirewallSession& s) { return s.programAuthorized(path) ? 1 : 0; }) == 1;
}

int32_t GuardedFirewallSession::removePort(int32_t port, int32_t protocol) {
    return guarded(session_, [&](FirewallSession& s) { return s.removePort(port, protocol); });
}

int32_t GuardedFirewallSession::removeProgram(const String& path) {
    return guarded(session_, [&](FirewallSession& s) { return s.removeProgram(path); });
}

void GuardedFirewallSession::release() {
    guarded(session_, [](FirewallSession& s) {
        s.release();
        return 0;
    });
}

}  // namespace tessarin
