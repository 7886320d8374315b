/* The desktop stand-in of the platform-services library kxpay: the 28
 * CS_KX_* entries. Each request is answered exactly once, in order, from a
 * thread of the library's own, through the result callback of its binding,
 * with a result text naming the request. Texts stay owned by the library.
 * KXTest_* entries are for tests only: hold answers back, let them go, and
 * read the arguments of the last call. */
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Keeps the marked entries visible to a lookup by name even when the build hides symbols by
   default. */
#define KX_EXPORT __attribute__((visibility("default")))

/* Both texts live inside the Answer, which Work frees as soon as the callback returns, so a
   receiver has to copy what it keeps. */
typedef void (*ResultCallback)(const char* requestId, const char* result);

/* One per group of entries, so that Auth and Gateway answers go to separately registered
   callbacks. */
struct Binding {
  ResultCallback callback;
};

/* Belongs to the queue once Request has linked it, and is freed by Work after delivery or by
   KXTest_Pay_Reset. Longer texts are cut to the buffer sizes. */
struct Answer {
  struct Answer* next;
  struct Binding* binding;
  char requestId[64];
  char result[512];
};

static struct Binding gAuth, gGateway;
/* Guards the queue, the flags, the callbacks and the noted call. It is not recursive, so it must
   not be held while a callback runs. */
static pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;
/* gWake tells the worker that the queue, the hold or the stop flag changed; gIdle tells waiting
   callers that nothing is queued or being delivered. */
static pthread_cond_t gWake = PTHREAD_COND_INITIALIZER;
static pthread_cond_t gIdle = PTHREAD_COND_INITIALIZER;
/* First in, first out. Both are null when the queue is empty, and Request relies on that by
   testing gTail alone. */
static struct Answer *gHead, *gTail;
/* gBusy counts answers taken off the queue whose callback has not returned; with one worker it is
   0 or 1. */
static int gHold, gBusy, gStop, gStarted;
static pthread_t gWorker;
static char gLastCall[2048];
static char gServiceAddress[512];
static char gResult[64] = "";

/* The single worker, which is why answers come in request order. It sleeps while answers are held
   or the queue is empty, and holds gLock except during the callback and the free. */
static void* Work(void* unused) {
  (void)unused;
  pthread_mutex_lock(&gLock);
  for (;;) {
    while (!gStop && (gHold || !gHead)) pthread_cond_wait(&gWake, &gLock);
    /* Checked before the queue, so answers still waiting at unload are not delivered. */
    if (gStop) break;
    struct Answer* a = gHead;
    gHead = a->next;
    /* Without this the next Request would append to an answer that is about to be freed. */
    if (!gHead) gTail = NULL;
    /* Read at delivery, not at the request: a callback registered in between still gets the
       answer, and with none registered the answer is dropped. */
    ResultCallback cb = a->binding->callback;
    ++gBusy;
    /* Released so that the callback can start another request, which takes the same lock. */
    pthread_mutex_unlock(&gLock);
    if (cb) cb(a->requestId, a->result);
    free(a);
    pthread_mutex_lock(&gLock);
    --gBusy;
    if (!gHead && !gBusy) pthread_cond_broadcast(&gIdle);
  }
  pthread_mutex_unlock(&gLock);
  return NULL;
}

/* Notes the call, with its arguments joined by '|' (null as "(null)"). */
static void Note(const char* entry, const char* const* args, int n) {
  /* The caller holds gLock. snprintf returns the length the whole text would need, so after a cut
     "at" can exceed the buffer; the loop condition then stops before the remaining size wraps
     round. */
  size_t at = (size_t)snprintf(gLastCall, sizeof gLastCall, "%s", entry);
  for (int i = 0; i < n && at < sizeof gLastCall; ++i)
    at += (size_t)snprintf(gLastCall + at, sizeof gLastCall - at, "|%s", args[i] ? args[i] : "(null)");
}

/* Queues one answer and returns 1, or returns 0 without noting the call if memory runs out. The
   arguments are read for Note and not kept, so they may go away after the return. */
static int32_t Request(struct Binding* b, const char* entry, const char* requestId, const char* const* args, int n) {
  struct Answer* a = (struct Answer*)calloc(1, sizeof *a);
  if (!a) return 0;
  a->binding = b;
  snprintf(a->requestId, sizeof a->requestId, "%s", requestId);
  snprintf(a->result, sizeof a->result, "{\"request\":\"%s\",\"ok\":true}", requestId);
  pthread_mutex_lock(&gLock);
  Note(entry, args, n);
  /* The thread starts with the first request. If creation fails, gStarted stays 0 and the next
     request tries again. */
  if (!gStarted) gStarted = pthread_create(&gWorker, NULL, Work, NULL) == 0;
  if (gTail) gTail->next = a; else gHead = a;
  gTail = a;
  pthread_cond_broadcast(&gWake);
  pthread_mutex_unlock(&gLock);
  return 1;
}

/* Registering counts as a call too and overwrites the noted one, so a test reads the last call
   after the request that follows. */
static void Set(struct Binding* b, const char* entry, ResultCallback cb) {
  pthread_mutex_lock(&gLock);
  b->callback = cb;
  snprintf(gLastCall, sizeof gLastCall, "%s", entry);
  pthread_mutex_unlock(&gLock);
}

KX_EXPORT void CS_KX_Auth_SetResultHandler(ResultCallback cb) { Set(&gAuth, "CS_KX_Auth_SetResultHandler", cb); }
KX_EXPORT void CS_KX_Gateway_SetResultHandler(ResultCallback cb) { Set(&gGateway, "CS_KX_Gateway_SetResultHandler", cb); }
KX_EXPORT const char* CS_KX_Auth_GetResult(int32_t unused) {
  (void)unused;
  return gResult;
}
KX_EXPORT const char* CS_KX_Gateway_GetResult(int32_t unused) {
  (void)unused;
  return gResult;
}

/* The requests: arguments in order, one answer each. */
KX_EXPORT int32_t CS_KX_Auth_Authorize(const char* a0, const char* a1, const char* a2, const char* a3) {
  const char* args[] = {a0, a1, a2, a3};
  return Request(&gAuth, "CS_KX_Auth_Authorize", "AUTH2_AUTHORIZE", args, 4);
}

KX_EXPORT int32_t CS_KX_Auth_ExternAuthorize(const char* a0, const char* a1, const char* a2, const char* a3) {
  const char* args[] = {a0, a1, a2, a3};
  /* Answers under the same id as CS_KX_Auth_Authorize; a receiver cannot tell the two apart by it. */
  return Request(&gAuth, "CS_KX_Auth_ExternAuthorize", "AUTH2_AUTHORIZE", args, 4);
}

KX_EXPORT int32_t CS_KX_Auth_VerifyThirdParty(const char* a0, const char* a1, const char* a2, const char* a3) {
  const char* args[] = {a0, a1, a2, a3};
  return Request(&gAuth, "CS_KX_Auth_VerifyThirdParty", "AUTH2_VERIFY_3RD_PARTY", args, 4);
}

KX_EXPORT int32_t CS_KX_Auth_AuthorizeAnonymous(const char* a0, const char* a1, const char* a2, const char* a3, const char* a4, const char* a5, const char* a6) {
  const char* args[] = {a0, a1, a2, a3, a4, a5, a6};
  return Request(&gAuth, "CS_KX_Auth_AuthorizeAnonymous", "AUTH2_AUTHORIZE_ANONYMOUS", args, 7);
}

KX_EXPORT int32_t CS_KX_Auth_PictureCode(void) {
  /* Null is allowed because the count is 0, so Note does not read the array. */
  const char** args = NULL;
  return Request(&gAuth, "CS_KX_Auth_PictureCode", "AUTH2_PICTURE_CODE", args, 0);
}

KX_EXPORT int32_t CS_KX_Auth_AccountLink(const char* a0, const char* a1) {
  const char* args[] = {a0, a1};
  return Request(&gAuth, "CS_KX_Auth_AccountLink", "AUTH2_ACCOUNT_LINK", args, 2);
}

KX_EXPORT int32_t CS_KX_Auth_AccountUnlink(const char* a0, const char* a1) {
  const char* args[] = {a0, a1};
  return Request(&gAuth, "CS_KX_Auth_AccountUnlink", "AUTH2_ACCOUNT_UNLINK", args, 2);
}

KX_EXPORT int32_t CS_KX_Gateway_GetCharacters(const char* a0) {
  const char* args[] = {a0};
  /* Answers through gGateway: a callback set with CS_KX_Auth_SetResultHandler does not see it. */
  return Request(&gGateway, "CS_KX_Gateway_GetCharacters", "GATEWAY_GET_CHARACTERS", args, 1);
}

KX_EXPORT int32_t CS_KX_Gateway_GetCharactersThirdParty(const char* a0, const char* a1) {
  const char* args[] = {a0, a1};
  return Request(&gGateway, "CS_KX_Gateway_GetCharactersThirdParty", "GATEWAY_GET_CHARACTERS_3RD_PARTY", args, 2);
}

KX_EXPORT int32_t CS_KX_Gateway_CreateCharacter(const char* a0, const char* a1) {
  const char* args[] = {a0, a1};
  return Request(&gGateway, "CS_KX_Gateway_CreateCharacter", "GATEWAY_CREATE_CHARACTER", args, 2);
}

KX_EXPORT int32_t CS_KX_Gateway_DelCharacter(const char* a0, const char* a1, const char* a2) {
  const char* args[] = {a0, a1, a2};
  return Request(&gGateway, "CS_KX_Gateway_DelCharacter", "GATEWAY_DELETE_CHARACTER", args, 3);
}

KX_EXPORT int32_t CS_KX_Gateway_CharacterLogin(const char* a0, const char* a1) {
  const char* args[] = {a0, a1};
  return Request(&gGateway, "CS_KX_Gateway_CharacterLogin", "GATEWAY_CHARACTER_LOGIN", args, 2);
}

KX_EXPORT int32_t CS_KX_Gateway_CharacterEnable(const char* a0) {
  const char* args[] = {a0};
  return Request(&gGateway, "CS_KX_Gateway_CharacterEnable", "GATEWAY_CHARACTER_ENABLE", args, 1);
}

KX_EXPORT int32_t CS_KX_Gateway_CharacterTransfer(const char* a0, const char* a1) {
  const char* args[] = {a0, a1};
  return Request(&gGateway, "CS_KX_Gateway_CharacterTransfer", "GATEWAY_CHARACTER_TRANSFER", args, 2);
}

KX_EXPORT int32_t CS_KX_Gateway_CharacterForbid(const char* a0) {
  const char* args[] = {a0};
  return Request(&gGateway, "CS_KX_Gateway_CharacterForbid", "GATEWAY_CHARACTER_FORBID", args, 1);
}

KX_EXPORT int32_t CS_KX_Gateway_CharacterAllow(const char* a0) {
  const char* args[] = {a0};
  return Request(&gGateway, "CS_KX_Gateway_CharacterAllow", "GATEWAY_CHARACTER_ALLOW", args, 1);
}

KX_EXPORT int32_t CS_KX_Gateway_AccountReset(const char* a0, const char* a1) {
  const char* args[] = {a0, a1};
  return Request(&gGateway, "CS_KX_Gateway_AccountReset", "GATEWAY_ACCOUNT_RESET", args, 2);
}

KX_EXPORT int32_t CS_KX_Gateway_GetGameServers(void) {
  const char** args = NULL;
  return Request(&gGateway, "CS_KX_Gateway_GetGameServers", "GATEWAY_GET_GAME_SERVERS", args, 0);
}

KX_EXPORT int32_t CS_KX_Gateway_CharacterVerify(const char* a0, const char* a1) {
  const char* args[] = {a0, a1};
  return Request(&gGateway, "CS_KX_Gateway_CharacterVerify", "GATEWAY_CHARACTER_VERIFY", args, 2);
}

KX_EXPORT int32_t CS_KX_Gateway_MetainfoUpdate(const char* a0, const char* a1) {
  const char* args[] = {a0, a1};
  return Request(&gGateway, "CS_KX_Gateway_MetainfoUpdate", "GATEWAY_METAINFO_UPDATE", args, 2);
}

KX_EXPORT int32_t CS_KX_Services_Init(const char* env, const char* dataCenter, const char* azoURL,
                                      const char* serviceList, const char* scopes, const char* clientId,
                                      const char* deviceId) {
  const char* args[] = {env, dataCenter, azoURL, serviceList, scopes, clientId, deviceId};
  /* Notes the call and queues no answer, so neither the worker nor a callback is involved. */
  pthread_mutex_lock(&gLock);
  Note("CS_KX_Services_Init", args, 7);
  pthread_mutex_unlock(&gLock);
  return 1;
}

KX_EXPORT const char* CS_KX_Services_GetServiceAddress(const char* serviceName, int32_t unused) {
  (void)unused;
  pthread_mutex_lock(&gLock);
  /* The returned pointer is to one static buffer that the next call overwrites. A null service
     name is treated as empty. */
  snprintf(gServiceAddress, sizeof gServiceAddress, "https://%s.kxw.localhost:443", serviceName ? serviceName : "");
  Note("CS_KX_Services_GetServiceAddress", &serviceName, 1);
  pthread_mutex_unlock(&gLock);
  return gServiceAddress;
}

KX_EXPORT void CS_KX_Services_SetGameServerId(const char* gameServerId) {
  pthread_mutex_lock(&gLock);
  Note("CS_KX_Services_SetGameServerId", &gameServerId, 1);
  pthread_mutex_unlock(&gLock);
}

KX_EXPORT void CS_KX_Services_SetLogLevel(int32_t level) {
  /* Large enough for the longest value: "-2147483648" takes 11 characters and the closing null. */
  char text[16];
  snprintf(text, sizeof text, "%d", (int)level);
  const char* args[] = {text};
  pthread_mutex_lock(&gLock);
  Note("CS_KX_Services_SetLogLevel", args, 1);
  pthread_mutex_unlock(&gLock);
}

/* Tests. */
KX_EXPORT void KXTest_Pay_Hold(int32_t hold) {
  pthread_mutex_lock(&gLock);
  gHold = hold;
  /* Wakes the worker so that it tests gHold again; on release it starts on the answers queued
     meanwhile. */
  pthread_cond_broadcast(&gWake);
  pthread_mutex_unlock(&gLock);
}

/* Until every answer let go has been delivered. */
KX_EXPORT void KXTest_Pay_WaitIdle(void) {
  /* Returns at once while answers are held, since the queue would not drain then. Not for use
     inside a result callback, where gBusy cannot fall to 0. */
  pthread_mutex_lock(&gLock);
  while (!gHold && (gHead || gBusy)) pthread_cond_wait(&gIdle, &gLock);
  pthread_mutex_unlock(&gLock);
}

KX_EXPORT const char* KXTest_Pay_LastCall(void) { return gLastCall; }

/* Drops the queued answers undelivered, clears the hold, the noted call and both callbacks, then
   waits for a delivery already under way. After it returns, no earlier answer can reach a
   callback. Calling it from a callback would wait for itself. */
KX_EXPORT void KXTest_Pay_Reset(void) {
  pthread_mutex_lock(&gLock);
  while (gHead) {
    struct Answer* a = gHead;
    gHead = a->next;
    free(a);
  }
  gTail = NULL;
  gHold = 0;
  gLastCall[0] = 0;
  gAuth.callback = gGateway.callback = NULL;
  while (gBusy) pthread_cond_wait(&gIdle, &gLock);
  pthread_mutex_unlock(&gLock);
}

/* Runs when the library is unloaded or the process ends, and joins the worker so that it is not
   left executing code that is going away. */
__attribute__((destructor)) static void Unload(void) {
  pthread_mutex_lock(&gLock);
  gStop = 1;
  pthread_cond_broadcast(&gWake);
  const int started = gStarted;
  /* Unlocked before the join, because the worker needs the lock to see gStop and leave. */
  pthread_mutex_unlock(&gLock);
  if (started) pthread_join(gWorker, NULL);
}
