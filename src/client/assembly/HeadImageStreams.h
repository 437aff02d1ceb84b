#pragma once

class TZamtrelClient;
class TZamtrelInfoPart;
class TResponsionPart;

// Head images travel over the server link's stop-and-wait streams, which belong to the transfers; the user
// information part only knows when one is there. This ties the two together for one client: an image the server
// offers, and our own upload once the server has it, both count as the head image of that digest being ready.
void WireHeadImageStreams(TZamtrelClient &client, TZamtrelInfoPart &info, TResponsionPart &streams);
