#include "client/assembly/HeadImageStreams.h"

#include "client/core/ZamtrelClient.h"
#include "client/info/InfoPart.h"
#include "client/transfer/ResponsionPart.h"
#include "client/transfer/ResponsionTransmitter.h"

#include <QFile>
#include <QFileInfo>

void WireHeadImageStreams(TZamtrelClient &client, TZamtrelInfoPart &info, TResponsionPart &streams)
{
    streams.OnHeadImage = [&info](const QString &, const QString &file) { info.HeadImageUploaded(file); };
    info.HeadImageUploader = [&client, &info, &streams](const QString &fileName, const QString &) {
        // Raises the transmitter's texts (type, size, unreadable file) to whoever asked.
        THeadImageTransmitter *t = streams.UploadHeadImage(fileName);
        // Where a download of the same image would land, so our own picture shows without fetching it back.
        const QString cached = client.UserContext().HeadImagesPath() + t->ImageKey +
                               THeadImageTransmitter::ExtensionOf(t->ImageType);
        t->OnCompleted = [&info, fileName, cached](TResponsionStreamTransmitter *) {
            if (!QFileInfo::exists(cached))
                QFile::copy(fileName, cached);
            info.HeadImageUploaded(cached);
        };
    };
}
