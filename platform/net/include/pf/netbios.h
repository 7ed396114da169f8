// NetBIOS over the layer's own network: the `Netbios` function and its command block.
//
// How it maps onto the host:
//  - The LANAs of a station are its configured addresses (PF_NET_LANAS, a list such as
//    "127.0.0.1;10.200.0.2"; default 127.0.0.1): LANA n is the n-th address. Nothing else is bound
//    or called.
//  - A name added on a LANA goes into the per-user name table (PF_NET_NAMES, default
//    "$PF_HOME/netnames", owner-only), which records the address and port where this process takes
//    calls for it. Stations with layer homes of their own share the table by pointing PF_NET_NAMES at
//    one folder.
//  - A session is one TCP connection. Its set-up carries both names and is authenticated by
//    challenge and response keyed by the user's build-network key (PF_NET_KEY, default
//    "$PF_HOME/netkey", a user-only file that must be the same on every station; created with
//    random bytes when absent); every session message then carries a code keyed by the session, so
//    nothing from a station without the key is delivered. Message boundaries are kept.
//  - The adapter status answers the configured adapter address (PF_NET_ADAPTER, twelve hexadecimal
//    digits; default derived from the computer name).
//  - A call waits PF_NET_LISTEN_WAIT milliseconds (default 3000) for the called station to post a
//    listen.
//  - Time-outs of a session (ncb_rto, ncb_sto) are in units of 500 ms; 0 waits without limit.
#pragma once

#include <windows.h>

#define NCBNAMSZ 16
#define MAX_LANA 254

// Commands; ASYNCH or-ed in returns NRC_PENDING at once and completes through ncb_event or ncb_post.
#define NCBCALL 0x10
#define NCBLISTEN 0x11
#define NCBHANGUP 0x12
#define NCBSEND 0x14
#define NCBRECV 0x15
#define NCBADDNAME 0x30
#define NCBDELNAME 0x31
#define NCBRESET 0x32
#define NCBASTAT 0x33
#define NCBCANCEL 0x35
#define NCBENUM 0x37
#define ASYNCH 0x80

// Return codes.
#define NRC_GOODRET 0x00
#define NRC_BUFLEN 0x01
#define NRC_ILLCMD 0x03
#define NRC_CMDTMO 0x05
#define NRC_INCOMP 0x06
#define NRC_SNUMOUT 0x08
#define NRC_NORES 0x09
#define NRC_SCLOSED 0x0a
#define NRC_CMDCAN 0x0b
#define NRC_DUPNAME 0x0d
#define NRC_NAMTFUL 0x0e
#define NRC_ACTSES 0x0f
#define NRC_LOCTFUL 0x11
#define NRC_ILLNN 0x13
#define NRC_NOCALL 0x14
#define NRC_NOWILD 0x15
#define NRC_INUSE 0x16
#define NRC_NAMERR 0x17
#define NRC_SABORT 0x18
#define NRC_BRIDGE 0x23
#define NRC_CANOCCR 0x24
#define NRC_SYSTEM 0x40
#define NRC_PENDING 0xff

typedef struct _NCB {
  UCHAR ncb_command;
  UCHAR ncb_retcode;
  UCHAR ncb_lsn;
  UCHAR ncb_num;
  UCHAR* ncb_buffer;
  WORD ncb_length;
  UCHAR ncb_callname[NCBNAMSZ];
  UCHAR ncb_name[NCBNAMSZ];
  UCHAR ncb_rto;
  UCHAR ncb_sto;
  void(CALLBACK* ncb_post)(struct _NCB*);
  UCHAR ncb_lana_num;
  UCHAR ncb_cmd_cplt;
  UCHAR ncb_reserve[18];
  HANDLE ncb_event;
} NCB, *PNCB;

typedef struct _LANA_ENUM {
  UCHAR length;
  UCHAR lana[MAX_LANA + 1];
} LANA_ENUM, *PLANA_ENUM;

// The adapter status (60 bytes) followed by name_count name entries (18 bytes each).
typedef struct _ADAPTER_STATUS {
  UCHAR adapter_address[6];
  UCHAR rev_major;
  UCHAR reserved0;
  UCHAR adapter_type;
  UCHAR rev_minor;
  WORD duration;
  WORD frmr_recv;
  WORD frmr_xmit;
  WORD iframe_recv_err;
  WORD xmit_aborts;
  DWORD xmit_success;
  DWORD recv_success;
  WORD iframe_xmit_err;
  WORD recv_buff_unavail;
  WORD t1_timeouts;
  WORD ti_timeouts;
  DWORD reserved1;
  WORD free_ncbs;
  WORD max_cfg_ncbs;
  WORD max_ncbs;
  WORD xmit_buf_unavail;
  WORD max_dgram_size;
  WORD pending_sess;
  WORD max_cfg_sess;
  WORD max_sess;
  WORD max_sess_pkt_size;
  WORD name_count;
} ADAPTER_STATUS, *PADAPTER_STATUS;

typedef struct _NAME_BUFFER {
  UCHAR name[NCBNAMSZ];
  UCHAR name_num;
  UCHAR name_flags;
} NAME_BUFFER, *PNAME_BUFFER;

#define REGISTERED 0x04

PF_BEGIN_C

// Runs the command of the block; answers its return code (NRC_PENDING for an asynchronous one).
PFAPI UCHAR WINAPI Netbios(PNCB pncb);

PF_END_C
