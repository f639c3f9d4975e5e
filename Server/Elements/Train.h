// CServerTrain: a vehicle on rails: its track, lights and derailment; while on the rails its sync
// record is only its flags, track position and speed. Owned by the element manager once
// registered; main thread only.
#pragma once

#include "Server/Elements/Vehicle.h"

class CServerTrain : public CServerVehicle
{
public:
    explicit CServerTrain(CNetObjectMgr* manager) : CServerVehicle(manager, ELEMENT_TRAIN) {}

    bool ReadCreatePacket(Tarnwell3D::Stream* stream) override;
    bool WriteCreatePacket(Tarnwell3D::Stream* stream) override;
    bool ReadSyncPacket(Tarnwell3D::Stream* stream) override;
    bool WriteSyncPacket(Tarnwell3D::Stream* stream) override;

    bool IsDerailed() const { return m_bDerailed; }
    void SetDerailed(bool derailed) { m_bDerailed = derailed; }
    uint8_t GetTrack() const { return m_Track; }
    void SetTrack(uint8_t track) { m_Track = track; }
    float GetTrackPosition() const { return m_TrackPosition; }
    void SetTrackPosition(float position) { m_TrackPosition = position; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    bool HasHeadlights() const { return m_bHeadlights; }
    void SetHeadlights(bool on) { m_bHeadlights = on; }
    bool HasTaillights() const { return m_bTaillights; }
    void SetTaillights(bool on) { m_bTaillights = on; }

private:
    uint8_t GetTrainFlags() const;

    uint8_t m_Track = 0;
    bool m_bTrainFlag = false; // relayed; the server never sets it
    bool m_bDerailed = false;
    bool m_bHeadlights = true;
    bool m_bTaillights = true;
    float m_TrackPosition = 0.0f;
    float m_Speed = 0.0f;
};
