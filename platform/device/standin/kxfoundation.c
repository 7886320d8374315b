/* The desktop stand-in of the device-information library kxfoundation: the
 * country from the locale, one open UUID derived from the host's machine id,
 * and the asynchronous open-UUID request answered from a thread of its own.
 * Texts stay owned by the library. KXTest_* entries are for tests only. */
#include <ctype.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define KX_EXPORT __attribute__((visibility("default")))

typedef void (*OpenUUIDsCallback)(const char* uuids);

static pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;
static char gCountry[64];
static char gLanguage[64];
static char gUuids[1024];
static int gReady;
static pthread_cond_t gIdle = PTHREAD_COND_INITIALIZER;
static int gAnswering; /* answering threads still running */

/* The locale's part after '_' (country) or before it (language). */
static void FromLocale(char* out, size_t size, int country) {
  const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  const char* locale = NULL;
  for (int i = 0; i < 3 && !locale; ++i) {
    const char* v = getenv(vars[i]);
    if (v && *v && strcmp(v, "C") != 0 && strcmp(v, "POSIX") != 0) locale = v;
  }
  const char* fallback = country ? "US" : "en";
  if (!locale) {
    snprintf(out, size, "%s", fallback);
    return;
  }
  const char* us = strchr(locale, '_');
  const char* from = country ? (us ? us + 1 : NULL) : locale;
  if (!from) {
    snprintf(out, size, "%s", fallback);
    return;
  }
  size_t n = 0;
  while (from[n] && isalpha((unsigned char)from[n]) && n + 1 < size) ++n;
  if (n == 0) {
    snprintf(out, size, "%s", fallback);
    return;
  }
  memcpy(out, from, n);
  out[n] = 0;
}

/* 16 hex digits from the machine id (FNV-1a), like an Android id. */
static void OpenUuid(char* out, size_t size) {
  char id[128] = "";
  const char* files[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
  for (int i = 0; i < 2 && !id[0]; ++i) {
    FILE* f = fopen(files[i], "r");
    if (!f) continue;
    if (!fgets(id, sizeof id, f)) id[0] = 0;
    fclose(f);
  }
  if (!id[0] && gethostname(id, sizeof id - 1) != 0) strcpy(id, "kxw");
  uint64_t h = 1469598103934665603ULL;
  for (const char* p = "kxfoundation:"; *p; ++p) h = (h ^ (unsigned char)*p) * 1099511628211ULL;
  for (const char* p = id; *p && *p != '\n'; ++p) h = (h ^ (unsigned char)*p) * 1099511628211ULL;
  snprintf(out, size, "%016llx", (unsigned long long)h);
}

static void Ready(void) {
  if (gReady) return;
  FromLocale(gCountry, sizeof gCountry, 1);
  FromLocale(gLanguage, sizeof gLanguage, 0);
  OpenUuid(gUuids, sizeof gUuids);
  gReady = 1;
}

KX_EXPORT const char* CS_KX_Foundation_LocaleCountryCode(void) {
  pthread_mutex_lock(&gLock);
  Ready();
  pthread_mutex_unlock(&gLock);
  return gCountry;
}

KX_EXPORT const char* CS_KX_Foundation_LocaleLanguageCode(void) {
  pthread_mutex_lock(&gLock);
  Ready();
  pthread_mutex_unlock(&gLock);
  return gLanguage;
}

KX_EXPORT const char* CS_KX_Foundation_OpenUUIDs(void) {
  pthread_mutex_lock(&gLock);
  Ready();
  pthread_mutex_unlock(&gLock);
  return gUuids;
}

KX_EXPORT const char* CS_KX_Foundation_GetNetWorkStates(void) { return "WIFI"; }

struct Request {
  OpenUUIDsCallback callback;
  char uuids[sizeof gUuids];
};

static void* Answer(void* arg) {
  struct Request* r = (struct Request*)arg;
  r->callback(r->uuids);
  free(r);
  pthread_mutex_lock(&gLock);
  if (--gAnswering == 0) pthread_cond_broadcast(&gIdle);
  pthread_mutex_unlock(&gLock);
  return NULL;
}

static void WaitIdle(void) {
  pthread_mutex_lock(&gLock);
  while (gAnswering > 0) pthread_cond_wait(&gIdle, &gLock);
  pthread_mutex_unlock(&gLock);
}

KX_EXPORT int32_t CS_KX_Foundation_RequestOpenUUIDs(OpenUUIDsCallback callback) {
  if (!callback) return 0;
  struct Request* r = (struct Request*)malloc(sizeof *r);
  if (!r) return 0;
  r->callback = callback;
  pthread_mutex_lock(&gLock);
  Ready();
  memcpy(r->uuids, gUuids, sizeof gUuids);
  pthread_t worker;
  const int started = pthread_create(&worker, NULL, Answer, r) == 0;
  if (started) {
    ++gAnswering;
    pthread_detach(worker);
  }
  pthread_mutex_unlock(&gLock);
  if (!started) free(r);
  return started;
}

/* Tests: the answers (NULL keeps one), and back to the start once every
 * answering thread has ended. */
KX_EXPORT void KXTest_Foundation_SetAnswers(const char* country, const char* uuids) {
  pthread_mutex_lock(&gLock);
  Ready();
  if (country) snprintf(gCountry, sizeof gCountry, "%s", country);
  if (uuids) snprintf(gUuids, sizeof gUuids, "%s", uuids);
  pthread_mutex_unlock(&gLock);
}

KX_EXPORT void KXTest_Foundation_Reset(void) {
  WaitIdle();
  pthread_mutex_lock(&gLock);
  gReady = 0;
  pthread_mutex_unlock(&gLock);
}

__attribute__((destructor)) static void Unload(void) { WaitIdle(); }
